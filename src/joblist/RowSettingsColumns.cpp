/*
 * Turns settings into the texts of columns 11 to 24 and writes them into a row. Applying a preset
 * first updates the settings from the entry and then writes those columns.
 */
#include "joblist/RowSettingsColumns.h"

namespace joblist {

void ApplyPresetToRow(presets::CurrentSettings& settings, const presets::OutputSettings& entry, JobRow& row) {
  settings.ApplyEntry(entry);
  WriteSettingsColumns(settings, row);
}

// The 14 entries match columns 11 to 24 one for one and in order, because WriteSettingsColumns
// reads entry c - 11 for column c.
QStringList SettingsColumnTexts(const presets::CurrentSettings& s) {
  return {s.Video_VideoCodec,
          s.Video_AudioCodec,
          s.Video_AudioChannels,
          s.Video_VideoTag,
          s.Video_FileExt,
          s.Video_FrameSize,
          QString::number(s.Video_VideoBitrate),
          s.Video_FrameRate,
          QString::number(s.Video_AudioBitrate),
          s.Video_AudioSampleRate,
          s.Video_FrameAspectRatio,
          s.Video_DisableVideo ? QStringLiteral("True") : QStringLiteral("False"),
          s.Video_TargetType,
          s.Video_NormType};
}

void WriteSettingsColumns(const presets::CurrentSettings& settings, JobRow& row) {
  const QStringList texts = SettingsColumnTexts(settings);
  // Worked example: column 11 takes entry 0 (the video codec) and column 24 takes entry 13 (the
  // norm type).
  for (int c = kFirstSettingsColumn; c <= kLastSettingsColumn; ++c) row[c] = texts[c - kFirstSettingsColumn];
}

}  // namespace joblist
