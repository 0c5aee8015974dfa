/*
 * Copies a job-list row's setting texts into the engine's output options, column by column. A text
 * that is empty or marks "not set" leaves the caller's value. The disable-video flag and the norm
 * are the exceptions, and every row sets them.
 */
#include "conversion/RowTaskOptions.h"

#include <optional>

#include "joblist/JobRow.h"

namespace conversion {
namespace {

// Base 10 only, so "12a" or "0x10" fails and leaves the field as it was.
std::optional<int> DecimalInt(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

void SetInt(const QString& text, int& field) {
  if (const std::optional<int> value = DecimalInt(text)) field = *value;
}

void SetText(const QString& text, std::string& field) {
  if (!text.isEmpty()) field = text.toStdString();
}

}  // namespace

void RowCellsToOutputOptions(const QStringList& cells, engine::TOutputOptions& out) {
  using namespace joblist;
  // A row shorter than a column reads that column as empty, so its field keeps its default.
  const auto cell = [&cells](int column) { return column < cells.size() ? cells[column] : QString(); };
  static const QString kAuto = QStringLiteral("AUTO");

  const QString videoCodec = cell(kColVideoCodec);
  const bool x264 = videoCodec == QStringLiteral("libx264");
  if (x264) {
    out.VideoCodec = "libx264";
    out.VideoPreset = "libx264-default";
  } else if (!videoCodec.isEmpty()) {
    out.VideoCodec = videoCodec.toStdString();
    out.VideoPreset.clear();
  }
  if (cell(kColAudioCodec) != kAuto) SetText(cell(kColAudioCodec), out.AudioCodec);
  SetInt(cell(kColAudioChannels), out.AudioChannels);
  if (x264) {
    out.VideoTag.clear();  // the encoder writes its own tag
  } else {
    SetText(cell(kColVideoTag), out.VideoTag);
  }
  SetText(cell(kColFileExt), out.FileExt);
  SetText(cell(kColFrameSize), out.FrameSize);
  SetInt(cell(kColVideoBitrate), out.VideoBitrate);  // -1000 and -1 too: the engine ignores them
  SetText(cell(kColFrameRate), out.FrameRate);
  const QString audioBitrate = cell(kColAudioBitrate);
  // -1000 and -2000 leave the default bitrate in place.
  if (audioBitrate != QStringLiteral("-1000") && audioBitrate != QStringLiteral("-2000"))
    SetInt(audioBitrate, out.AudioBitrate);
  if (cell(kColSampleRate) != kAuto) SetInt(cell(kColSampleRate), out.AudioSampleRate);
  SetText(cell(kColAspect), out.FrameAspectRatio);
  // Set on every call: only the exact text True disables video, and anything else, empty too,
  // leaves it false.
  out.DisableVideo = cell(kColDisableVideo) == QStringLiteral("True");

  const QString target = cell(kColTargetType);
  if (target == QStringLiteral("vcd")) {
    out.TargetType = engine::ttVCD;
  } else if (target == QStringLiteral("svcd")) {
    out.TargetType = engine::ttSVCD;
  } else if (target == QStringLiteral("dvd")) {
    out.TargetType = engine::ttDVD;
  } else if (!target.isEmpty()) {
    out.TargetType = engine::ttIgnore;
  }
  const QString norm = cell(kColNormType);
  if (norm == QStringLiteral("PAL")) {
    out.NormType = engine::ntPAL;
  } else if (norm == QStringLiteral("NTSC")) {
    out.NormType = engine::ntNTSC;
  } else {
    out.NormType = engine::ntAuto;
  }
}

}  // namespace conversion
