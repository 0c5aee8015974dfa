#pragma once
// Reading the texts of the six parameter lists as output settings, and the row text that
// remembers each list's position (OptionIndexString, column 视频选项).
//
// Everything here is exact and ignores the system's number format: "4.75 kbps" is 4750 bit/s
// on every machine. Plain functions of their arguments; callable from any thread.
#include <array>
#include <optional>

#include <QString>

#include "optionlists/OptionParameter.h"

namespace optionlists {

// The list texts that stand for "not set" or for the source's own value.
inline const QString kKeepFrameSizeText = QStringLiteral("保持原分辨率");
inline const QString kNoVideoFrameSizeText = QStringLiteral("该格式无视频");
inline const QString kKeepFrameRateText = QStringLiteral("保持原帧速率");
inline const QString kKeepAspectText = QStringLiteral("保持原视频模式");
inline const QString kNoVideoText = QStringLiteral("无视频");
inline const QString kAutoAudioBitrateText = QStringLiteral("自动音频比特率");
inline const QString kAutoSampleRateText = QStringLiteral("自动音频采样率");

// Bitrate setting for "no video" and for an automatic audio bitrate.
inline constexpr int kBitrateNotSet = -1000;

// "" for the keep and no-video texts, otherwise the text as it stands ("320*240").
QString FrameSizeFromText(const QString& text);
// "" for the keep and no-video texts, otherwise the text as it stands ("29.97", "15").
QString FrameRateFromText(const QString& text);
// bit/s: the whole number before "kbps" times 1000; kBitrateNotSet for "无视频".
// nullopt when the text holds no whole number of kbps (the setting then keeps its value).
std::optional<int> VideoBitrateFromText(const QString& text);
// bit/s: the number before "kbps" times 1000, decimals allowed ("12.2 kbps" is 12200);
// kBitrateNotSet for the automatic entry. nullopt when the text holds no number of kbps or
// its value in bit/s is not whole.
std::optional<int> AudioBitrateFromText(const QString& text);
// The text as it stands; "AUTO" for the automatic entry (reading all six lists at once).
QString SampleRateFromText(const QString& text);
// As SampleRateFromText, but the automatic entry gives "" (what a list's change handler writes).
QString SampleRateFromChangedText(const QString& text);
// "4:3", "16:9", "37:20", "47:20"; "" for the keep and no-video texts; nullopt for any other
// text, which leaves the setting as it was.
std::optional<QString> AspectRatioFromText(const QString& text);

// The six settings that the lists' shown texts give when all six are read at once.
// An empty optional leaves that setting as it was.
struct ListValues {
  QString frameSize;
  QString frameRate;
  std::optional<int> videoBitrate;
  QString sampleRate;
  std::optional<int> audioBitrate;
  std::optional<QString> aspectRatio;
};
// `texts` holds the shown text of each list, indexed by IndexOf(OptionParameter).
ListValues ValuesFromListTexts(const std::array<QString, kParameterCount>& texts);

// What a list's change handler writes into its job-list column for the list's shown text:
// the setting as text, a bitrate as its decimal text ("768000", "-1000").
// nullopt when the text gives no value; the column and the setting then keep theirs.
std::optional<QString> ColumnTextFromListText(OptionParameter p, const QString& text);

// Positions of the six lists, indexed by IndexOf(OptionParameter).
using OptionPositions = std::array<int, kParameterCount>;

// Two digits: "03" for 3, "12" for 12. A position outside 0..99 (no selection) is written
// as "99", which no list reaches, so restoring it gives the list's default.
QString PairText(int position);
// Twelve digits, one pair per list in the order frame size, video bitrate, audio bitrate,
// aspect mode, frame rate, sample rate.
QString EncodeOptionIndexString(const OptionPositions& positions);
// `text` with the pair of `p` replaced by the position; a shorter text is first padded with
// "0" to twelve characters and anything after the twelfth is dropped.
QString WithPair(const QString& text, OptionParameter p, int position);
// The six positions of the first twelve characters; nullopt when a pair is not two decimal
// digits (a restore then changes nothing).
std::optional<OptionPositions> DecodeOptionIndexString(const QString& text);

}  // namespace optionlists
