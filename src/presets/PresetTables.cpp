#include "presets/PresetTables.h"

#include <QSet>

#include "presets/PresetTitleExtension.h"

namespace presets {

QString CheckPresetTables(const PresetCatalogue& catalogue, const OutputSettingsTable& table) {
  QSet<int> catalogued;
  for (const PresetCategory& category : catalogue.categories()) {
    for (const PresetEntry& preset : category.presets) {
      catalogued.insert(preset.presetId);
      const OutputSettings* entry = table.find(preset.presetId);
      if (!entry) return QStringLiteral("preset %1 has no output settings").arg(preset.presetId);
      // The row's output name takes the title's extension whenever a preset is applied to it,
      // so a file added with the preset must get the same one.
      const QString shown = PresetTitleExtension(preset.title);
      if (entry->ext != shown)
        return QStringLiteral("preset %1 names its output \"%2\" while its title shows \"%3\"")
            .arg(preset.presetId)
            .arg(entry->ext, shown);
    }
  }
  for (int id : table.presetIds())
    if (!catalogued.contains(id)) return QStringLiteral("output settings %1 belong to no preset").arg(id);
  return QString();
}

std::optional<PresetTables> LoadPresetTables(QString* error) {
  auto catalogue = PresetCatalogue::FromResource(error);
  if (!catalogue) return std::nullopt;
  auto table = OutputSettingsTable::FromResource(error);
  if (!table) return std::nullopt;
  const QString fault = CheckPresetTables(*catalogue, *table);
  if (!fault.isEmpty()) {
    if (error) *error = fault;
    return std::nullopt;
  }
  return PresetTables{std::move(*catalogue), std::move(*table)};
}

}  // namespace presets
