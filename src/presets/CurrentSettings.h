#pragma once
// The settings record of one file, shared by the preset and the job-list logic. Writing it into a
// row's columns is the job list's (joblist/RowSettingsColumns.h): this header knows no rows.

#include <QString>
#include <QStringList>

#include "presets/OutputNaming.h"
#include "presets/OutputSettingsTable.h"

namespace presets {

// The output settings of one file on their way from the preset tables and the six parameter
// lists to a new row or to the selected row. A field of the main window; UI thread only.
// Texts: empty = not set. Bitrates in bit/s: -1 = nothing chose one, -1000 = not set.
struct CurrentSettings {
  QString Video_OutPutFileName;  // full output path of the file being added
  QString Video_AddFileName;     // full input path of the file being added; never reset
  QString Video_FileExt;
  QString Video_VideoCodec;
  QString Video_VideoTag;
  QString Video_FrameSize;
  QString Video_FrameRate;
  int Video_VideoBitrate = -1;
  QString Video_FrameAspectRatio;
  QString Video_AudioCodec;
  QString Video_AudioChannels;
  QString Video_AudioSampleRate;
  int Video_AudioBitrate = -1;
  QString Video_AudioVolume = QStringLiteral("256");  // "256" leaves the volume unchanged
  bool Video_DisableVideo = false;
  QString Video_TargetType;
  QString Video_NormType;

  bool operator==(const CurrentSettings&) const = default;

  // Button6Click "初始化数据": every field but Video_AddFileName back to its reset value.
  void Reset();
  // Reset, then take every value of a preset's entry. Leaves Video_OutPutFileName empty.
  void ApplyEntry(const OutputSettings& entry);
};

// Button5Click "根据combox添加数据" for a file being added: the preset's entry, and the free
// output path of Video_AddFileName. It writes no row: an add never changes another file's settings.
void ApplyPresetForAdd(CurrentSettings& settings, const OutputSettings& entry, const QString& outputFolder,
                       const OutputNameRules& rules);

}  // namespace presets
