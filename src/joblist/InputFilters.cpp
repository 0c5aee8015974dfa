/*
 * Holds the open dialogs' filter table, built once, and rewrites its masks for case-sensitive
 * matching: CaseInsensitivePatterns turns one mask into patterns, DialogNameFilter puts them in
 * brackets after an entry's name, and DialogNameFilters does this for every entry in table order.
 * Apart from the table nothing here keeps state.
 */
#include "joblist/InputFilters.h"

namespace joblist {

const QList<InputFilter>& InputFilters() {
  // A function-local static, initialised on the first call and then handed out by reference for
  // the rest of the program. Several masks repeat a pattern, in another letter case or outright
  // (the second entry holds both "*.MKV" and "*.mkv", and "*.m4v" twice); the translation drops
  // those repeats, not the table.
  static const QList<InputFilter> filters = {
      {QStringLiteral("所有文件格式 (*.*)"), QStringLiteral("*.*")},
      {QStringLiteral("支持的视频/音频文件格式"),
       QStringLiteral("*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;"
                      "*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.SWF;"
                      "*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;"
                      "*.DV;*.m4v;*.3g2;*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt")},
      {QStringLiteral("支持的视频文件格式"),
       QStringLiteral("*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;"
                      "*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;*.mkv;*.dv;"
                      "*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt")},
      {QStringLiteral("支持的音频文件格式"),
       QStringLiteral("*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;"
                      "*.RA;*.WV;*.TTA;*.AC3")},
      {QStringLiteral("AVI文件 (*.avi)"), QStringLiteral("*.avi")},
      {QStringLiteral("Real视频文件格式 (*.rm;*.rmvb)"), QStringLiteral("*.rm;*.rmvb")},
      {QStringLiteral("MP4视频格式 (*.mp4;*.m4v)"), QStringLiteral("*.mp4;*.m4v")},
      {QStringLiteral("MPEG视频格式 (*.mpg;*.mpeg)"), QStringLiteral("*.mpg;*.mpeg")},
      {QStringLiteral("DVD视频格式 (*.vob)"), QStringLiteral("*.vob")},
      {QStringLiteral("VCD/SVCD视频格式 (*.dat;*.mpg)"), QStringLiteral("*.dat;*.mpg")},
      {QStringLiteral("ASF微软视频格式 (*.asf)"), QStringLiteral("*.asf")},
      {QStringLiteral("WMV微软视频格式 (*.wmv)"), QStringLiteral("*.wmv")},
      {QStringLiteral("手机3GPP文件格式 (*.3gp;*.3gpp)"), QStringLiteral("*.3gp;*.3gpp")},
      {QStringLiteral("手机3GPP2文件格式 (*.3g2;*.3gp2)"), QStringLiteral("*.3g2;*.3gp2")},
      {QStringLiteral("Flash动画格式 (*.swf)"), QStringLiteral("*.swf")},
      {QStringLiteral("Flash视频格式 (*.flv)"), QStringLiteral("*.flv")},
      {QStringLiteral("MKV视频媒体格式 (*.mkv)"), QStringLiteral("*.mkv")},
      {QStringLiteral("Quick Time视频文件格式 (*.mov;*.qt)"), QStringLiteral("*.mov;*.qt")},
      {QStringLiteral("DV数字视频文件格式 (*.dv;*.dif)"), QStringLiteral("*.dv;*.dif")},
      {QStringLiteral("Raw h261类型文件 (*.h261)"), QStringLiteral("*.h261")},
      {QStringLiteral("Raw h264类型文件 (*.h264)"), QStringLiteral("*.h264")},
      {QStringLiteral("YUV类型文件 (*.yuv)"), QStringLiteral("*.yuv")},
      {QStringLiteral("GIF图片动画格式 (*.gif)"), QStringLiteral("*.gif")},
      {QStringLiteral("MJPEG视频格式(*.mjpg;*.mjpeg)"), QStringLiteral("*.mjpg;*.mjpeg")},
      {QStringLiteral("TS视频格式 (*.ts)"), QStringLiteral("*.ts")},
      {QStringLiteral("WMV高清HD视频格式 (*.xwmv)"), QStringLiteral("*.xwmv")},
      {QStringLiteral("微软数字视频格式( *.dvr-ms)"), QStringLiteral("*.dvr-ms")},
      {QStringLiteral("iTunes视频格式 (*.m4v)"), QStringLiteral("*.m4v")},
      {QStringLiteral("MP3音频格式 (*.mp3)"), QStringLiteral("*.mp3")},
      {QStringLiteral("CD音频格式 (*.cda)"), QStringLiteral("*.cda")},
      {QStringLiteral("WMA微软音频格式 (*.wma)"), QStringLiteral("*.wma")},
      {QStringLiteral("WAVE音频格式 (*.wav)"), QStringLiteral("*.wav")},
      {QStringLiteral("REAL音频格式 (*.ra;*.ram)"), QStringLiteral("*.ra;*.ram")},
      {QStringLiteral("MP4音频格式 (*.m4a;*.mp4)"), QStringLiteral("*.m4a;*.mp4")},
      {QStringLiteral("AAC高级音频格式 (*.aac)"), QStringLiteral("*.aac")},
      {QStringLiteral("AC3音频格式 (*.ac3)"), QStringLiteral("*.ac3")},
      {QStringLiteral("Monkey音频格式 (*.ape;*.cue)"), QStringLiteral("*.ape;*.cue")},
      {QStringLiteral("Flac无损压缩音频格式\u3000(*.flac)"), QStringLiteral("*.flac")},
      {QStringLiteral("MPEG音频编码格式(*.mpa)"), QStringLiteral("*.mpa")},
      {QStringLiteral("MPEG 2音频编码格式(*.mp2)"), QStringLiteral("*.mp2")},
      {QStringLiteral("OGG音频编码格式(*.ogg)"), QStringLiteral("*.ogg")},
      {QStringLiteral("AIFF音频编码格式(*.aif; *.aiff)"), QStringLiteral("*.aif; *.aiff")},
  };
  return filters;
}

QStringList CaseInsensitivePatterns(const QString& mask) {
  QStringList patterns;
  QStringList seen;  // lower-cased, to drop repeats
  // SkipEmptyParts drops the empty pieces a doubled or trailing ";" would leave.
  for (const QString& part : mask.split(';', Qt::SkipEmptyParts)) {
    const QString pattern = part.trimmed();
    // Trimming takes the blank out of "*.aif; *.aiff"; a piece made of blanks only is empty after
    // it and skipped.
    if (pattern.isEmpty()) continue;
    // A name without a dot is also a file of every type.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
      // Both spellings record "*" in seen, so a mask holding "*.*" and "*" yields a single "*".
      if (!seen.contains(QStringLiteral("*"))) {
        seen << QStringLiteral("*");
        patterns << QStringLiteral("*");
      }
      continue;
    }
    // Repeats are judged on the lower-cased text, so "*.mkv" after "*.MKV" adds nothing; as each
    // letter is bracketed lower case first, both spellings would translate alike anyway.
    if (seen.contains(pattern.toLower())) continue;
    seen << pattern.toLower();
    QString translated;
    for (const QChar c : pattern) {
      const QChar lower = c.toLower();
      const QChar upper = c.toUpper();
      // Only a character with two distinct cases is bracketed; '*', '.', digits and '-' stay as
      // they are, so "*.3GP" becomes "*.3[gG][pP]" and "*.dvr-ms" keeps its '-'.
      if (lower != upper) {
        translated += '[';
        translated += lower;
        translated += upper;
        translated += ']';
      } else {
        translated += c;
      }
    }
    patterns << translated;
  }
  return patterns;
}

QString DialogNameFilter(const InputFilter& filter) {
  // For the entry named "AVI文件 (*.avi)" with mask "*.avi" this gives "AVI文件 (*.avi)
  // (*.[aA][vV][iI])": the translated patterns form the last bracket.
  return filter.name + QStringLiteral(" (") + CaseInsensitivePatterns(filter.mask).join(' ') + ')';
}

QStringList DialogNameFilters() {
  QStringList filters;
  // Built anew on each call from the static table; resetOpenDialogFilters stores the result.
  for (const InputFilter& f : InputFilters()) filters << DialogNameFilter(f);
  return filters;
}

}  // namespace joblist
