/*
 * Fills an engine output-options record from the current settings one field at a time. Each field
 * is guarded so that a setting that is not set keeps whatever the caller's reset put there.
 * Numeric texts go through a strict decimal parse, and texts reach the engine as UTF-8 standard
 * strings.
 */
#include "joblist/OutputOptionsFromSettings.h"

#include <optional>

namespace joblist {

namespace {

// Surrounding whitespace is trimmed, then only base 10 is accepted: " 48 " gives 48, while "0x30"
// or "" give no value, so the field keeps its reset value.
std::optional<int> DecimalNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

void CurrentSettingsToOutputOptions(const presets::CurrentSettings& s, engine::TOutputOptions& out) {
  const QString kAuto = QStringLiteral("AUTO");
  if (!s.Video_VideoCodec.isEmpty()) {
    out.VideoCodec = Utf8(s.Video_VideoCodec);
    if (s.Video_VideoCodec == QLatin1String("libx264")) out.VideoPreset = "libx264-default";
  }
  if (!s.Video_AudioCodec.isEmpty() && s.Video_AudioCodec != kAuto) out.AudioCodec = Utf8(s.Video_AudioCodec);
  if (!s.Video_FrameRate.isEmpty()) out.FrameRate = Utf8(s.Video_FrameRate);
  // Written every time, since a bool has no unset state.
  out.DisableVideo = s.Video_DisableVideo;
  if (!s.Video_AudioChannels.isEmpty()) {
    if (const auto n = DecimalNumber(s.Video_AudioChannels)) out.AudioChannels = *n;
  }
  if (!s.Video_AudioSampleRate.isEmpty() && s.Video_AudioSampleRate != kAuto) {
    if (const auto n = DecimalNumber(s.Video_AudioSampleRate)) out.AudioSampleRate = *n;
  }
  if (!s.Video_FrameSize.isEmpty()) out.FrameSize = Utf8(s.Video_FrameSize);
  // Any non-empty text other than the three known names becomes ttIgnore; an empty text leaves the
  // reset value.
  if (!s.Video_TargetType.isEmpty()) {
    if (s.Video_TargetType == QLatin1String("vcd"))
      out.TargetType = engine::ttVCD;
    else if (s.Video_TargetType == QLatin1String("svcd"))
      out.TargetType = engine::ttSVCD;
    else if (s.Video_TargetType == QLatin1String("dvd"))
      out.TargetType = engine::ttDVD;
    else
      out.TargetType = engine::ttIgnore;
  }
  // Unlike the target type, the norm is always written: an empty or unknown text gives ntAuto.
  if (s.Video_NormType == QLatin1String("PAL"))
    out.NormType = engine::ntPAL;
  else if (s.Video_NormType == QLatin1String("NTSC"))
    out.NormType = engine::ntNTSC;
  else
    out.NormType = engine::ntAuto;
  // There is no empty check here: an empty volume text fails the parse and so leaves the reset
  // value.
  if (const auto volume = DecimalNumber(s.Video_AudioVolume)) out.AudioVolume = *volume;
  if (!s.Video_FrameAspectRatio.isEmpty()) out.FrameAspectRatio = Utf8(s.Video_FrameAspectRatio);
  // The audio bitrate treats both -1000 and -2000 as not set, while the video bitrate below treats
  // only -1000 that way.
  if (s.Video_AudioBitrate != -1000 && s.Video_AudioBitrate != -2000) out.AudioBitrate = s.Video_AudioBitrate;
  if (!s.Video_VideoTag.isEmpty()) out.VideoTag = Utf8(s.Video_VideoTag);
  if (s.Video_VideoBitrate != -1000) out.VideoBitrate = s.Video_VideoBitrate;
}

}  // namespace joblist
