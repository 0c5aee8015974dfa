/*
 * Loads the three startup tables and checks that the option lists have exactly the catalogue's
 * PresetIds as keys. LoadStartupTablesInEffect runs the loader installed with
 * SetStartupTablesLoader when there is one, and otherwise the built-in LoadStartupTables.
 */
#include "presets/StartupTables.h"

#include <QSet>

namespace presets {
namespace {
StartupTablesLoader& InstalledLoader() {
  // A single function-local loader shared by every call, empty until one is installed.
  static StartupTablesLoader loader;
  return loader;
}
}  // namespace

QString CheckOptionListKeys(const PresetCatalogue& catalogue, const optionlists::OptionListTable& optionLists) {
  QSet<int> catalogued;
  for (const PresetCategory& category : catalogue.categories()) {
    for (const PresetEntry& preset : category.presets) {
      catalogued.insert(preset.presetId);
      if (!optionLists.contains(preset.presetId))
        return QStringLiteral("preset %1 has no option lists").arg(preset.presetId);
    }
  }
  // The reverse check: an option-list key that no catalogue preset has is a fault too.
  for (int id : optionLists.presetIds())
    if (!catalogued.contains(id)) return QStringLiteral("option lists %1 belong to no preset").arg(id);
  return QString();
}

std::optional<StartupTables> LoadStartupTables(QString* error) {
  auto presetTables = LoadPresetTables(error);
  if (!presetTables) return std::nullopt;
  StartupTables tables{std::move(*presetTables), {}};
  if (!tables.optionLists.loadResource(error)) return std::nullopt;
  const QString fault = CheckOptionListKeys(tables.presets.catalogue, tables.optionLists);
  if (!fault.isEmpty()) {
    if (error) *error = fault;
    return std::nullopt;
  }
  return tables;
}

void SetStartupTablesLoader(StartupTablesLoader loader) { InstalledLoader() = std::move(loader); }

std::optional<StartupTables> LoadStartupTablesInEffect(QString* error) {
  const StartupTablesLoader& loader = InstalledLoader();
  // An empty loader, including one installed as empty, falls back to the built-in load.
  return loader ? loader(error) : LoadStartupTables(error);
}

}  // namespace presets
