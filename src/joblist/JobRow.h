#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace joblist {

// The 25 text columns of a job-list row. Column 0 is the row's caption, column c its sub-item c - 1.
enum JobColumn : int {
  kColInputFile = 0,      // "输入文件": full input path
  kColDuration = 1,       // "视频时间": SecToDate of the probed duration, or "N/A"
  kColSize = 2,           // "文件大小": SizeText of the input's size
  kColOutputName = 3,     // "输出文件": output file name without folder
  kColProgress = 4,       // "转换进度"
  kColSpeed = 5,          // frames per second of the running conversion; never shown
  kColCurrentTime = 6,    // "当前时间"
  kColConvertedSize = 7,  // "转换大小"
  kColTaskNumber = 8,     // "视频序号"
  kColPresetKey = 9,      // "视频类别": RowPresetKey
  kColOptionIndex = 10,   // "视频选项": OptionIndexString
  kColVideoCodec = 11,    // "视频编码"; columns 11 to 24 hold the file's output settings as text
  kColAudioCodec = 12,
  kColAudioChannels = 13,
  kColVideoTag = 14,
  kColFileExt = 15,
  kColFrameSize = 16,
  kColVideoBitrate = 17,
  kColFrameRate = 18,
  kColAudioBitrate = 19,
  kColSampleRate = 20,
  kColAspect = 21,
  kColDisableVideo = 22,
  kColTargetType = 23,
  kColNormType = 24,
};
inline constexpr int kJobColumnCount = 25;
inline constexpr int kFirstSettingsColumn = kColVideoCodec;
inline constexpr int kLastSettingsColumn = kColNormType;

// The header text of a column; empty for column 5 and outside 0..24.
QString JobColumnCaption(int column);
// The width a column starts with in pixels; 0 for the hidden ones (5 and 8 to 24, which the
// list view hides).
int JobColumnWidth(int column);

// One row of the job list: the store of every per-file setting. Plain data; the list view
// shows it. Owned by the main window and touched on the UI thread only.
struct JobRow {
  std::array<QString, kJobColumnCount> cells;

  QString& operator[](int column) { return cells.at(static_cast<size_t>(column)); }
  const QString& operator[](int column) const { return cells.at(static_cast<size_t>(column)); }
  bool operator==(const JobRow&) const = default;
};

// Whole seconds as "hh:mm:ss"; hours wrap at 24, so a day or more loses its whole days.
// A negative count shows as "00:00:00".
QString SecToDate(qint64 seconds);

// A byte count in mebibytes with at most two decimals and "MB": hundredths rounded to the nearest,
// a half to the even neighbour; no trailing zeros; the decimal separator of the default locale.
// A negative count shows as "0MB".
QString SizeText(qint64 bytes);

}  // namespace joblist
