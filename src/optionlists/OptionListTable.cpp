/*
 * Loads a JSON table of named value lists and per-preset rows, checks it against fixed rules, and
 * answers lookups by preset id and by list name. parse fills lists_ and rows_ in file order, with
 * listByName_ and rowById_ mapping each name or id to its first occurrence; check then gathers
 * every rule breach into one newline-joined text. loadFromJson clears before parsing and clears
 * again on any fault, so after a load the table is either fully read and checked or empty. entry
 * builds a preset's choices by resolving each of its list names into that list's items.
 */
#include "optionlists/OptionListTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

namespace optionlists {
namespace {

// check requires exactly this many preset rows, and exactly kAudioOnlyPresetCount of them flagged
// audio-only; any other count is reported as a fault.
constexpr int kPresetCount = 162;
constexpr int kAudioOnlyPresetCount = 26;
// Each position is stored in a row as two digits; the longest list must stay well inside that.
constexpr int kMaxListLength = 28;

// The one-item lists of an audio-only preset.
const QString kNoVideoFrameSizeList = QStringLiteral("F1");
const QString kNoVideoBitrateList = QStringLiteral("V1");
const QString kNoVideoFrameRateList = QStringLiteral("R1");
const QString kNoVideoAspectList = QStringLiteral("M1");

// Linear search over kFillOrder; an unknown or empty key gives nullopt, which parse reports as a
// fault.
std::optional<OptionParameter> ParameterFromKey(const QString& key) {
  for (OptionParameter p : kFillOrder)
    if (ParameterKey(p) == key) return p;
  return std::nullopt;
}

// check requires each list's name to begin with its parameter's letter, so a FrameSize list must
// be named like "F1" and not "V1".
QChar NameLetter(OptionParameter p) {
  switch (p) {
    case OptionParameter::FrameSize:
      return QLatin1Char('F');
    case OptionParameter::VideoBitrate:
      return QLatin1Char('V');
    case OptionParameter::FrameRate:
      return QLatin1Char('R');
    case OptionParameter::AudioBitrate:
      return QLatin1Char('A');
    case OptionParameter::SampleRate:
      return QLatin1Char('S');
    case OptionParameter::AspectMode:
      return QLatin1Char('M');
  }
  return {};
}

// Whether an item text is one that the parameter's change handler can read back.
bool IsReadableItem(OptionParameter p, const QString& text) {
  // Frame size is width*height with no leading zeros: "640*480" passes, "0*480" and "640x480"
  // fail.
  static const QRegularExpression frameSize(QStringLiteral("^[1-9][0-9]*\\*[1-9][0-9]*$"));
  // A whole rate, optionally with exactly two decimals: "25" and "29.97" pass, "29.9" fails.
  static const QRegularExpression frameRate(QStringLiteral("^[1-9][0-9]*(\\.[0-9]{2})?$"));
  // A positive whole number with no leading zero, such as "44100".
  static const QRegularExpression sampleRate(QStringLiteral("^[1-9][0-9]*$"));
  switch (p) {
    case OptionParameter::FrameSize:
      return text == kKeepFrameSizeText || text == kNoVideoFrameSizeText || frameSize.match(text).hasMatch();
    case OptionParameter::VideoBitrate: {
      if (text == kNoVideoText) return true;
      const auto bitrate = VideoBitrateFromText(text);
      // The text must parse to a positive bitrate and end in " kbps"; only the video bitrate also
      // accepts the no-video text, the audio bitrate has no such exception.
      return bitrate && *bitrate > 0 && text.endsWith(QLatin1String(" kbps"));
    }
    case OptionParameter::FrameRate:
      return text == kKeepFrameRateText || text == kNoVideoText || frameRate.match(text).hasMatch();
    case OptionParameter::AudioBitrate: {
      const auto bitrate = AudioBitrateFromText(text);
      return bitrate && *bitrate > 0 && text.endsWith(QLatin1String(" kbps"));
    }
    case OptionParameter::SampleRate:
      return sampleRate.match(text).hasMatch();
    case OptionParameter::AspectMode:
      return AspectRatioFromText(text).has_value();
  }
  return false;
}

}  // namespace

// A stored position inside the items (0 to size-1) is kept; a negative or too-large one, e.g. 5
// for a 3-item list, falls back to the preset's default.
int ParameterChoice::restorePosition(int stored) const {
  if (stored >= 0 && stored < items.size()) return stored;
  return defaultPosition;
}

void OptionListTable::clear() {
  lists_.clear();
  listByName_.clear();
  rows_.clear();
  rowById_.clear();
}

// An unopenable file clears the table here; a JSON or rule fault is cleared inside loadFromJson,
// and the path is then put in front of its message.
bool OptionListTable::loadFromFile(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    clear();
    if (error) *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    return false;
  }
  const QByteArray json = file.readAll();
  if (!loadFromJson(json, error)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, *error);
    return false;
  }
  return true;
}

bool OptionListTable::loadFromJson(const QByteArray& json, QString* error) {
  clear();
  QString fault;
  // check runs only after a successful parse; a failed parse may leave lists and rows half read,
  // which the second clear removes.
  if (parse(json, &fault)) fault = check();
  if (fault.isEmpty()) return true;
  clear();
  if (error) *error = fault;
  return false;
}

// error is written without a null check, so callers must pass a valid pointer; loadFromJson passes
// its local fault text.
bool OptionListTable::parse(const QByteArray& json, QString* error) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    *error = QStringLiteral("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
    return false;
  }
  if (!doc.isObject()) {
    *error = QStringLiteral("the table is not a JSON object");
    return false;
  }
  const QJsonObject root = doc.object();
  if (!root.value(QLatin1String("valueLists")).isArray() || !root.value(QLatin1String("presets")).isArray()) {
    *error = QStringLiteral("the table needs the arrays \"valueLists\" and \"presets\"");
    return false;
  }

  for (const QJsonValue& value : root.value(QLatin1String("valueLists")).toArray()) {
    const QJsonObject object = value.toObject();
    const QString name = object.value(QLatin1String("name")).toString();
    const auto parameter = ParameterFromKey(object.value(QLatin1String("parameter")).toString());
    const QJsonValue items = object.value(QLatin1String("items"));
    // The first list lacking a non-empty name, a known parameter key or an items array stops the
    // parse; it is numbered by how many lists were already read.
    if (name.isEmpty() || !parameter || !items.isArray()) {
      *error = QStringLiteral("value list %1 needs a name, a known parameter and an items array").arg(lists_.size());
      return false;
    }
    ValueList list{name, *parameter, {}};
    for (const QJsonValue& item : items.toArray()) {
      if (!item.isString()) {
        *error = QStringLiteral("value list %1 has an item that is not a text").arg(name);
        return false;
      }
      list.items.append(item.toString());
    }
    // A repeated name keeps its first index for lookups but is still appended, so check can report
    // it as defined twice.
    if (!listByName_.contains(name)) listByName_.insert(name, lists_.size());
    lists_.append(list);
  }

  for (const QJsonValue& value : root.value(QLatin1String("presets")).toArray()) {
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("presetId"));
    const QJsonValue audioOnly = object.value(QLatin1String("audioOnly"));
    // presetId must be a JSON number with no fraction (its double equals its int): 12 passes, 12.5
    // fails; audioOnly must be a true boolean.
    if (!id.isDouble() || id.toDouble() != id.toInt() || !audioOnly.isBool()) {
      *error = QStringLiteral("preset row %1 needs a whole presetId and an audioOnly flag").arg(rows_.size());
      return false;
    }
    Row row;
    row.presetId = id.toInt();
    row.audioOnly = audioOnly.toBool();
    for (OptionParameter p : kFillOrder) {
      // A missing key yields an empty array, which fails the two-element test below.
      const QJsonArray cell = object.value(ParameterKey(p)).toArray();
      if (cell.size() != 2 || !cell.at(0).isString() || !cell.at(1).isDouble() ||
          cell.at(1).toDouble() != cell.at(1).toInt()) {
        *error =
            QStringLiteral("preset %1: %2 needs [list name, default position]").arg(row.presetId).arg(ParameterKey(p));
        return false;
      }
      row.listNames[IndexOf(p)] = cell.at(0).toString();
      row.defaults[IndexOf(p)] = cell.at(1).toInt();
    }
    // As with lists, a duplicate id keeps the first row for lookups while the later row stays in
    // rows_ for check to report.
    if (!rowById_.contains(row.presetId)) rowById_.insert(row.presetId, rows_.size());
    rows_.append(row);
  }
  return true;
}

// Unlike parse, check does not stop at the first fault; an empty result means the table meets
// every rule.
QString OptionListTable::check() const {
  QStringList faults;

  QSet<QString> seenLists;
  for (const ValueList& list : lists_) {
    if (seenLists.contains(list.name)) faults << QStringLiteral("value list %1 is defined twice").arg(list.name);
    seenLists.insert(list.name);
    if (!list.name.startsWith(NameLetter(list.parameter)))
      faults << QStringLiteral("value list %1 is named for another parameter than %2")
                    .arg(list.name, ParameterKey(list.parameter));
    if (list.items.isEmpty() || list.items.size() > kMaxListLength)
      faults << QStringLiteral("value list %1 holds %2 items, not 1 to %3")
                    .arg(list.name)
                    .arg(list.items.size())
                    .arg(kMaxListLength);
    for (const QString& item : list.items)
      if (!IsReadableItem(list.parameter, item))
        faults << QStringLiteral("value list %1 has the unreadable item \"%2\"").arg(list.name, item);
  }
  // The named list must exist and its items must equal exactly the one-element list holding text.
  auto expectSingle = [&](const QString& name, const QString& text) {
    const auto list = valueList(name);
    if (!list || list->items != QStringList{text})
      faults << QStringLiteral("value list %1 must hold \"%2\" alone").arg(name, text);
  };
  expectSingle(kNoVideoFrameSizeList, kNoVideoFrameSizeText);
  expectSingle(kNoVideoBitrateList, kNoVideoText);
  expectSingle(kNoVideoFrameRateList, kNoVideoText);
  expectSingle(kNoVideoAspectList, kNoVideoText);

  if (rows_.size() != kPresetCount)
    faults << QStringLiteral("%1 preset rows, not %2").arg(rows_.size()).arg(kPresetCount);

  QSet<int> seenIds;
  int audioOnlyRows = 0;
  for (const Row& row : rows_) {
    const QString preset = QStringLiteral("preset %1").arg(row.presetId);
    if (seenIds.contains(row.presetId)) faults << preset + QStringLiteral(" has two rows");
    seenIds.insert(row.presetId);
    if (row.audioOnly) ++audioOnlyRows;

    for (OptionParameter p : kFillOrder) {
      const QString& name = row.listNames[IndexOf(p)];
      const int position = row.defaults[IndexOf(p)];
      const auto list = valueList(name);
      if (!list) {
        faults << QStringLiteral("%1: %2 names the unknown list %3").arg(preset, ParameterKey(p), name);
        continue;
      }
      if (list->parameter != p)
        faults << QStringLiteral("%1: %2 names %3, a list of %4")
                      .arg(preset, ParameterKey(p), name, ParameterKey(list->parameter));
      // The default must index into the named list: for a 3-item list only 0, 1 or 2 pass.
      if (position < 0 || position >= list->items.size())
        faults << QStringLiteral("%1: default %2 lies outside %3 (%4 items)")
                      .arg(preset)
                      .arg(position)
                      .arg(name)
                      .arg(list->items.size());
    }

    const auto& names = row.listNames;
    // The audio-only flag must agree with using F1 for frame size: a flagged row with another
    // frame-size list fails, and so does an unflagged row using F1.
    const bool noVideoFrameSize = names[IndexOf(OptionParameter::FrameSize)] == kNoVideoFrameSizeList;
    if (row.audioOnly != noVideoFrameSize)
      faults << QStringLiteral("%1: the audio-only flag disagrees with its frame-size list %2")
                    .arg(preset, names[IndexOf(OptionParameter::FrameSize)]);
    const bool noVideoLists = names[IndexOf(OptionParameter::VideoBitrate)] == kNoVideoBitrateList &&
                              names[IndexOf(OptionParameter::FrameRate)] == kNoVideoFrameRateList &&
                              names[IndexOf(OptionParameter::AspectMode)] == kNoVideoAspectList;
    const bool anyNoVideoList = names[IndexOf(OptionParameter::VideoBitrate)] == kNoVideoBitrateList ||
                                names[IndexOf(OptionParameter::FrameRate)] == kNoVideoFrameRateList ||
                                names[IndexOf(OptionParameter::AspectMode)] == kNoVideoAspectList;
    // Audio-only rows need all three no-video lists, rows with picture may use none; e.g. a row
    // with F1 but a video-bitrate list other than V1 fails the first rule.
    if (noVideoFrameSize && !noVideoLists)
      faults << preset + QStringLiteral(": an audio-only preset needs V1, R1 and M1");
    if (!noVideoFrameSize && anyNoVideoList)
      faults << preset + QStringLiteral(": a preset with picture names a no-video list");
  }
  if (audioOnlyRows != kAudioOnlyPresetCount)
    faults << QStringLiteral("%1 audio-only presets, not %2").arg(audioOnlyRows).arg(kAudioOnlyPresetCount);

  return faults.join(QLatin1Char('\n'));
}

// Choices are filled in parameter-index order, copying each list's items; an unknown list name
// leaves that choice's items empty while keeping its name and default.
std::optional<OptionListEntry> OptionListTable::entry(int presetId) const {
  const auto found = rowById_.constFind(presetId);
  if (found == rowById_.constEnd()) return std::nullopt;
  const Row& row = rows_.at(*found);
  OptionListEntry result;
  result.presetId = row.presetId;
  result.audioOnly = row.audioOnly;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    ParameterChoice& choice = result.choices[i];
    choice.listName = row.listNames[i];
    choice.defaultPosition = row.defaults[i];
    if (const auto list = valueList(row.listNames[i])) choice.items = list->items;
  }
  return result;
}

// Ids come in row order as read from the file.
QList<int> OptionListTable::presetIds() const {
  QList<int> ids;
  ids.reserve(rows_.size());
  for (const Row& row : rows_) ids.append(row.presetId);
  return ids;
}

// Returns a copy of the first list read under that name, or nullopt when no list has it.
std::optional<ValueList> OptionListTable::valueList(const QString& name) const {
  const auto found = listByName_.constFind(name);
  if (found == listByName_.constEnd()) return std::nullopt;
  return lists_.at(*found);
}

}  // namespace optionlists
