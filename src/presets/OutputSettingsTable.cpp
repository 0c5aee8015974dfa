/*
 * Loads the presets' output settings from a JSON object keyed by decimal preset ids and answers
 * lookups by id. FromResource reads the bundled file and hands the bytes to FromJson, which checks
 * each key and passes each value to ReadEntry, stopping at the first fault with its text in
 * *error. A table is returned only when every entry passed.
 */
#include "presets/OutputSettingsTable.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "presets/JsonFields.h"

namespace presets {

namespace {

const QString kTable = QStringLiteral("output settings table");  // names the table in its faults

// Always returns false, so a check can fail and report in one statement; callers that return an
// optional ignore the result.
bool Fail(QString* error, const QString& text) {
  if (error) *error = kTable + QStringLiteral(": ") + text;
  return false;
}

// ".mp4" passes; ".", "mp4" and "./x" fail.
bool IsExtension(const QString& s) { return s.size() >= 2 && s.startsWith('.') && !s.contains('/'); }

bool ReadEntry(int id, const QJsonObject& o, OutputSettings* out, QString* error) {
  const QString where = QStringLiteral("entry %1").arg(id);
  OutputSettings e;
  struct TextSlot {
    const char* key;
    QString* field;
  };
  const TextSlot texts[] = {{"ext", &e.ext}, {"fileExt", &e.fileExt}, {"video", &e.video},   {"audio", &e.audio},
                            {"tag", &e.tag}, {"size", &e.size},       {"rate", &e.rate},     {"ch", &e.ch},
                            {"sr", &e.sr},   {"aspect", &e.aspect},   {"target", &e.target}, {"norm", &e.norm},
                            {"vol", &e.vol}};
  for (const auto& slot : texts) {
    const auto v = json::TextField(o, slot.key);
    // The first missing or non-text field ends the read, and the message names its key.
    if (!v) return Fail(error, where + QStringLiteral(" has no text field \"%1\"").arg(slot.key));
    *slot.field = *v;
  }
  // With the 13 text keys already known present, these three make the 16 the key count below
  // expects, so any other size means an extra key.
  const auto vbit = json::IntField(o, "vbit");
  const auto abit = json::IntField(o, "abit");
  const auto noVideo = json::BoolField(o, "noVideo");
  if (!vbit) return Fail(error, where + " has no whole-number \"vbit\"");
  if (!abit) return Fail(error, where + " has no whole-number \"abit\"");
  if (!noVideo) return Fail(error, where + " has no Boolean \"noVideo\"");
  e.vbit = *vbit;
  e.abit = *abit;
  e.noVideo = *noVideo;
  // A key the loader does not know is most likely a misspelt field whose value would be lost.
  if (o.size() != static_cast<qsizetype>(std::size(texts)) + 3)
    return Fail(error, where + " has fields the table does not know");
  if (!IsExtension(e.ext)) return Fail(error, where + " has no name extension");
  // Unlike ext, an empty fileExt is allowed.
  if (!e.fileExt.isEmpty() && !IsExtension(e.fileExt)) return Fail(error, where + " has a malformed fileExt");
  *out = e;
  return true;
}

}  // namespace

std::optional<OutputSettingsTable> OutputSettingsTable::FromJson(const QByteArray& json, QString* error) {
  const std::optional<QJsonDocument> parsed = json::ParseDocument(json, kTable, error);
  if (!parsed) return std::nullopt;
  const QJsonDocument& doc = *parsed;
  if (!doc.isObject()) {
    Fail(error, "the document is not an object keyed by PresetId");
    return std::nullopt;
  }
  OutputSettingsTable table;
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    bool ok = false;
    const int id = it.key().toInt(&ok);
    // Only canonical non-negative decimals pass: "7" does, while "007" and "+7" parse to 7 but
    // differ from QString::number's "7", and "-1" is negative.
    if (!ok || id < 0 || QString::number(id) != it.key()) {
      Fail(error, QStringLiteral("key \"%1\" is not a PresetId").arg(it.key()));
      return std::nullopt;
    }
    if (!it.value().isObject()) {
      Fail(error, QStringLiteral("entry %1 is not an object").arg(id));
      return std::nullopt;
    }
    OutputSettings entry;
    if (!ReadEntry(id, it.value().toObject(), &entry, error)) return std::nullopt;
    table.entries_.insert(id, entry);
  }
  return table;
}

std::optional<OutputSettingsTable> OutputSettingsTable::FromResource(QString* error) {
  const auto bytes = json::ReadWhole(kResourcePath);
  if (!bytes) {
    Fail(error, QStringLiteral("cannot read %1").arg(kResourcePath));
    return std::nullopt;
  }
  return FromJson(*bytes, error);
}

const OutputSettings* OutputSettingsTable::find(int presetId) const {
  const auto it = entries_.constFind(presetId);
  // Points into this table's hash, so it lives only as long as this table object.
  return it == entries_.cend() ? nullptr : &it.value();
}

QList<int> OutputSettingsTable::presetIds() const {
  QList<int> ids = entries_.keys();
  // QHash keys come in no set order, hence the sort.
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace presets
