/*
 * Column captions and starting widths come from one table indexed by column number, read through a
 * range check that gives an empty caption or a zero width outside 0..24. The two formatters turn a
 * probed duration and a byte count into the text a row shows.
 */
#include "joblist/JobRow.h"

#include <QLocale>

#include <cmath>

namespace joblist {

namespace {

struct ColumnLook {
  const char* caption;  // UTF-8
  int width;
};

// Entry c describes column c, so the order here must follow the JobColumn numbers exactly.
constexpr ColumnLook kColumns[kJobColumnCount] = {
    {"输入文件", 80},  {"视频时间", 70},  {"文件大小", 70},  {"输出文件", 80},  {"转换进度", 70},
    {"", 0},           {"当前时间", 80},  {"转换大小", 80},  {"视频序号", 0},   {"视频类别", 0},
    {"视频选项", 0},   {"视频编码", 0},   {"音频编码", 0},   {"声音频道", 0},   {"VideoTag", 0},
    {"FileExt", 0},    {"视频分辨率", 0}, {"视频比特率", 0}, {"视频帧率", 0},   {"音频比特率", 0},
    {"音频采样率", 0}, {"视频缩放", 0},   {"视频能否", 0},   {"TargetType", 0}, {"NormType", 0},
};

bool InRange(int column) { return column >= 0 && column < kJobColumnCount; }

QString TwoDigits(qint64 n) { return QString::number(n).rightJustified(2, '0'); }

}  // namespace

QString JobColumnCaption(int column) {
  return InRange(column) ? QString::fromUtf8(kColumns[column].caption) : QString();
}

int JobColumnWidth(int column) { return InRange(column) ? kColumns[column].width : 0; }

QString SecToDate(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  const qint64 s = seconds % 60;
  // Worked example for 3725 seconds: s = 5, m = (3720 / 60) % 60 = 2, h = (3725 - 5 - 120) / 3600
  // % 24 = 1, giving "01:02:05".
  const qint64 m = ((seconds - s) / 60) % 60;
  const qint64 h = ((seconds - s - 60 * m) / 3600) % 24;
  return TwoDigits(h) + ':' + TwoDigits(m) + ':' + TwoDigits(s);
}

QString SizeText(qint64 bytes) {
  if (bytes < 0) bytes = 0;
  // std::nearbyint rounds halves to even in the default rounding mode.
  const double hundredths = static_cast<double>(bytes) / 1024.0 / 1024.0 * 100.0;
  // Worked examples: 1572864 bytes is 150 hundredths, so whole 1 and fraction 50, and the
  // fraction's zero last digit leaves "1.5MB". 1048576 + 10486 bytes is about 100.001 hundredths,
  // rounded to 101, giving "1.01MB". An exact mebibyte gives "1MB".
  const auto n = static_cast<qint64>(std::nearbyint(hundredths));
  const qint64 whole = n / 100;
  const qint64 fraction = n % 100;
  QString text = QString::number(whole);
  if (fraction != 0) {
    text += QLocale().decimalPoint();
    text += fraction % 10 == 0 ? QString::number(fraction / 10) : TwoDigits(fraction);
  }
  return text + QStringLiteral("MB");
}

}  // namespace joblist
