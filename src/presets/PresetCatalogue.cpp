/*
 * Loads the preset catalogue, an ordered list of categories each holding presets, from JSON and
 * answers lookups by position, category code or preset id. FromJson requires exactly 18
 * categories, each read by ReadCategory, whose presets are read by ReadPreset; a category's
 * position must match its index, its code must not repeat, and each preset's id must equal the id
 * computed from the code and the preset's position, so an id alone leads back to its entry. The
 * total must be 162 presets. The first fault stops loading and its text goes to *error.
 */
#include "presets/PresetCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "presets/JsonFields.h"

namespace presets {

namespace {

constexpr int kCategoryCount = 18;
constexpr int kPresetCount = 162;
// PresetId keeps the position in its last two digits, so a category holds at most 100 presets.
constexpr int kMaxPresetsPerCategory = 100;

const QString kTable = QStringLiteral("preset catalogue");  // names the table in its faults

bool Fail(QString* error, const QString& text) {
  if (error) *error = kTable + QStringLiteral(": ") + text;
  return false;
}

bool ReadPreset(const QJsonValue& value, const QString& where, PresetEntry* out, QString* error) {
  // The title must end exactly in a parenthesised wildcard extension of letters and digits: "Clip
  // (*.mp4)" passes, "Clip (*.mp4) " and "Clip (*.mp-4)" fail.
  static const QRegularExpression kTitleEnd(QStringLiteral("\\(\\*\\.[A-Za-z0-9]+\\)$"));
  if (!value.isObject()) return Fail(error, where + " is not an object");
  const QJsonObject o = value.toObject();
  const auto id = json::IntField(o, "presetId");
  const auto title = json::TextField(o, "title");
  const auto caption = json::TextField(o, "caption");
  if (!id) return Fail(error, where + " has no whole-number presetId");
  // Present but empty texts fail as well.
  if (!title || title->isEmpty()) return Fail(error, where + " has no title");
  if (!caption || caption->isEmpty()) return Fail(error, where + " has no caption");
  if (!kTitleEnd.match(*title).hasMatch())
    return Fail(error, QStringLiteral("title of preset %1 does not end in \"(*.ext)\": %2").arg(*id).arg(*title));
  *out = PresetEntry{*id, *title, *caption};
  return true;
}

bool ReadCategory(const QJsonValue& value, int index, PresetCategory* out, QString* error) {
  const QString where = QStringLiteral("category %1").arg(index);
  if (!value.isObject()) return Fail(error, where + " is not an object");
  const QJsonObject o = value.toObject();
  const auto position = json::IntField(o, "position");
  const auto caption = json::TextField(o, "caption");
  const auto code = json::IntField(o, "categoryCode");
  const QJsonValue presets = o.value("presets");
  // Position must equal the array index, so categoryAt(i) finds the category stored at index i.
  if (!position || *position != index) return Fail(error, where + QStringLiteral(" must have position %1").arg(index));
  if (!caption || caption->isEmpty()) return Fail(error, where + " has no caption");
  if (!code || *code < 0) return Fail(error, where + " has no valid categoryCode");
  if (!presets.isArray()) return Fail(error, where + " has no presets array");
  const QJsonArray list = presets.toArray();
  // Both an empty list and one over kMaxPresetsPerCategory fail; a 101st preset would need
  // position 100.
  if (list.isEmpty() || list.size() > kMaxPresetsPerCategory)
    return Fail(error, where + QStringLiteral(" holds %1 presets").arg(list.size()));

  PresetCategory category{index, *caption, *code, {}};
  for (qsizetype i = 0; i < list.size(); ++i) {
    PresetEntry entry;
    if (!ReadPreset(list[i], where + QStringLiteral(" preset %1").arg(i), &entry, error)) return false;
    const int expected = PresetCatalogue::PresetIdOf(*code, static_cast<int>(i));
    // Ties each id to its place, which preset() relies on to reach an entry without searching.
    if (entry.presetId != expected)
      return Fail(
          error,
          QStringLiteral("preset at %1/%2 has id %3, expected %4").arg(index).arg(i).arg(entry.presetId).arg(expected));
    category.presets.append(entry);
  }
  *out = category;
  return true;
}

}  // namespace

std::optional<PresetCatalogue> PresetCatalogue::FromJson(const QByteArray& json, QString* error) {
  const std::optional<QJsonDocument> parsed = json::ParseDocument(json, kTable, error);
  if (!parsed) return std::nullopt;
  const QJsonDocument& doc = *parsed;
  // doc.object() gives an empty object for a non-object document, so this lookup is harmless
  // before the isObject check.
  const QJsonValue list = doc.object().value("categories");
  if (!doc.isObject() || !list.isArray()) {
    Fail(error, "no categories array");
    return std::nullopt;
  }
  const QJsonArray categories = list.toArray();
  if (categories.size() != kCategoryCount) {
    Fail(error, QStringLiteral("%1 categories, expected %2").arg(categories.size()).arg(kCategoryCount));
    return std::nullopt;
  }

  PresetCatalogue catalogue;
  QSet<int> codes;
  int total = 0;
  for (qsizetype i = 0; i < categories.size(); ++i) {
    PresetCategory category;
    if (!ReadCategory(categories[i], static_cast<int>(i), &category, error)) return std::nullopt;
    // Unique codes make categoryWithCode's first match the only one.
    if (codes.contains(category.categoryCode)) {
      Fail(error, QStringLiteral("categoryCode %1 is used twice").arg(category.categoryCode));
      return std::nullopt;
    }
    codes.insert(category.categoryCode);
    total += static_cast<int>(category.presets.size());
    catalogue.categories_.append(category);
  }
  // Per-category limits alone cannot prove this total, so it is checked once all categories are
  // read.
  if (total != kPresetCount) {
    Fail(error, QStringLiteral("%1 presets, expected %2").arg(total).arg(kPresetCount));
    return std::nullopt;
  }
  return catalogue;
}

std::optional<PresetCatalogue> PresetCatalogue::FromResource(QString* error) {
  const auto bytes = json::ReadWhole(kResourcePath);
  if (!bytes) {
    Fail(error, QStringLiteral("cannot read %1").arg(kResourcePath));
    return std::nullopt;
  }
  return FromJson(*bytes, error);
}

// Sums the categories on each call; no count is stored.
int PresetCatalogue::presetCount() const {
  int n = 0;
  for (const auto& c : categories_) n += static_cast<int>(c.presets.size());
  return n;
}

const PresetCategory* PresetCatalogue::categoryAt(int position) const {
  if (position < 0 || position >= categories_.size()) return nullptr;
  return &categories_[position];
}

int PresetCatalogue::categoryCodeAt(int position) const {
  const PresetCategory* c = categoryAt(position);
  return c ? c->categoryCode : -1;
}

const PresetCategory* PresetCatalogue::categoryWithCode(int categoryCode) const {
  for (const auto& c : categories_)
    if (c.categoryCode == categoryCode) return &c;
  return nullptr;
}

int PresetCatalogue::presetIdAt(int categoryPosition, int presetPosition) const {
  const PresetCategory* c = categoryAt(categoryPosition);
  // -1 marks a position outside the catalogue, as in categoryCodeAt.
  if (!c || presetPosition < 0 || presetPosition >= c->presets.size()) return -1;
  return c->presets[presetPosition].presetId;
}

const PresetEntry* PresetCatalogue::preset(int presetId) const {
  // Ids below 100, negatives included, would give a code of -1 or less, so they are rejected
  // first.
  if (presetId < 100) return nullptr;
  // Decoded as code = id / 100 - 1 and position = id % 100: 2900 gives code 28, position 0, and
  // the entry exists only if that category holds a preset at that position.
  const PresetCategory* c = categoryWithCode(presetId / 100 - 1);
  const int position = presetId % 100;
  if (!c || position >= c->presets.size()) return nullptr;
  return &c->presets[position];
}

}  // namespace presets
