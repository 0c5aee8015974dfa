#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace presets {

// One entry of the preset list: what Button2Click puts into a picture list item.
struct PresetEntry {
  int presetId = 0;
  QString title;    // the preset's name followed by "(*.ext)"
  QString caption;  // the one-line description
};

// One entry of the category list with its presets in list order.
struct PresetCategory {
  int position = 0;      // place in the category list
  QString caption;       // the category's name
  int categoryCode = 0;  // also the index of the category's icon
  QList<PresetEntry> presets;
};

// The built-in catalogue the user picks a preset from, kept in data/presets/catalogue.json:
//   {"categories": [{"position": 0, "caption": "WMA音频", "categoryCode": 28,
//                    "presets": [{"presetId": 2900, "title": "...(*.wma)", "caption": "..."}, ...]}, ...]}
// Categories stand in list order and presets in catalogue order: a preset's place fixes its PresetId.
// Constant once loaded; its
// functions are pure and may be called from any thread (the program calls them on the UI thread).
class PresetCatalogue {
 public:
  static constexpr const char* kResourcePath = ":/data/presets/catalogue.json";

  // Parses and checks the catalogue. On failure returns nothing and puts the reason in *error.
  static std::optional<PresetCatalogue> FromJson(const QByteArray& json, QString* error);
  // Loads the copy compiled into the program.
  static std::optional<PresetCatalogue> FromResource(QString* error);

  // Preset position + (CategoryCode + 1) * 100: the key of the output settings and option-list tables.
  static int PresetIdOf(int categoryCode, int presetPosition) { return presetPosition + (categoryCode + 1) * 100; }

  const QList<PresetCategory>& categories() const { return categories_; }
  int presetCount() const;

  // The code of the category at a list position; -1 outside the list.
  int categoryCodeAt(int position) const;
  // The category at a list position, or nullptr.
  const PresetCategory* categoryAt(int position) const;
  // The category with that code, or nullptr.
  const PresetCategory* categoryWithCode(int categoryCode) const;
  // The PresetId of a position pair of the two lists; -1 when either position lies outside its list.
  int presetIdAt(int categoryPosition, int presetPosition) const;
  // The preset with that id, or nullptr.
  const PresetEntry* preset(int presetId) const;

 private:
  QList<PresetCategory> categories_;
};

}  // namespace presets
