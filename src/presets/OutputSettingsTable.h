#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace presets {

// What one preset puts into CurrentSettings, each field with the value it has once applied.
// Bitrates are in bit/s; -1 is the reset value (nothing chose one), -1000 means not set.
struct OutputSettings {
  QString ext;      // the output name's extension, with its dot
  QString fileExt;  // Video_FileExt: the same as ext except for ".ra" (".rm") and the disc presets (empty)
  QString video;    // video encoder, empty = none named
  QString audio;    // audio encoder, empty = none named
  QString tag;      // four-character video codec tag, or empty
  QString size;     // "640*480", or empty = the source's size
  QString rate;     // "25", "29.97", or empty = the source's rate
  int vbit = -1;
  int abit = -1;
  QString ch;      // channel count as text, or empty
  QString sr;      // sample rate in Hz as text, or empty
  QString aspect;  // "4:3", "16:9", or empty
  QString target;  // "vcd", "svcd", "dvd", or empty
  QString norm;    // "PAL", "NTSC", or empty
  bool noVideo = false;
  QString vol = QStringLiteral("256");

  bool operator==(const OutputSettings&) const = default;
};

// The output settings of every preset, kept in data/presets/output_settings.json as one object
// keyed by PresetId ("2900": {"ext": ".wma", ..., "noVideo": true, "vol": "256"}), every field spelt
// out with the value it has once applied. Constant once loaded;
// its functions may be called from any thread (the program calls them on the UI thread).
class OutputSettingsTable {
 public:
  static constexpr const char* kResourcePath = ":/data/presets/output_settings.json";

  // Parses and checks the table: every field present and of its kind, extensions with their dot.
  // On failure returns nothing and puts the reason in *error.
  static std::optional<OutputSettingsTable> FromJson(const QByteArray& json, QString* error);
  static std::optional<OutputSettingsTable> FromResource(QString* error);

  // The entry of a preset, or nullptr when the table has none.
  const OutputSettings* find(int presetId) const;
  QList<int> presetIds() const;  // ascending
  int size() const { return static_cast<int>(entries_.size()); }

 private:
  QHash<int, OutputSettings> entries_;
};

}  // namespace presets
