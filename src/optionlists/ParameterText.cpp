/*
 * Turns the shown texts of the six lists into settings and column texts, and encodes and decodes
 * the twelve-digit string of list positions. Sentinel texts become "" or kBitrateNotSet. A bitrate
 * is read digit by digit into thousandths by ThousandthsOf, so "4.75 kbps" becomes 4750 whatever
 * the locale. Position pairs are laid out in kOptionIndexOrder, not enumerator order, and
 * PairText, WithPair and DecodeOptionIndexString all go through that order.
 */
#include "optionlists/ParameterText.h"

#include <limits>

namespace optionlists {
namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The number part of a bitrate text: what stands before its first "kbps", without the blanks
// around it. Empty when the text has no "kbps".
QString KbpsNumberPart(const QString& text) {
  // Only the first "kbps" counts. A text with nothing before it gives "", which ThousandthsOf then
  // rejects.
  const qsizetype at = text.indexOf(QLatin1String("kbps"));
  if (at < 0) return {};
  return text.left(at).trimmed();
}

// Reads "12", "12.2" or "4.75" (digits, at most one ".") as thousandths, exactly, without
// the locale's number format. nullopt when it is not such a number, when the value in
// thousandths is not whole or when it does not fit an int.
std::optional<int> ThousandthsOf(const QString& number, bool decimalsAllowed) {
  const qsizetype point = number.indexOf(QLatin1Char('.'));
  const QString whole = point < 0 ? number : number.left(point);
  QString fraction = point < 0 ? QString() : number.mid(point + 1);
  // A video bitrate with any point is refused, even "768.0".
  if (point >= 0 && !decimalsAllowed) return std::nullopt;
  if (whole.isEmpty() || (point >= 0 && fraction.isEmpty())) return std::nullopt;
  for (QChar c : whole)
    if (!IsAsciiDigit(c)) return std::nullopt;
  for (QChar c : fraction)
    if (!IsAsciiDigit(c)) return std::nullopt;
  while (fraction.size() > 3 && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (fraction.size() > 3) return std::nullopt;  // a fraction of a bit per second
  while (fraction.size() < 3) fraction.append(QLatin1Char('0'));

  constexpr long long kMax = std::numeric_limits<int>::max();
  long long value = 0;
  for (QChar c : whole) {
    value = value * 10 + (c.unicode() - '0');
    // The check runs after every digit, so value never grows far past int range. A whole part of
    // 2147484 gives 2147484000, which is above kMax, so it is refused before the fraction is
    // added.
    if (value * 1000 > kMax) return std::nullopt;
  }
  value *= 1000;
  value += fraction.toInt();  // three ASCII digits, cannot fail
  // The fraction can still go past the limit. "2147483.648" gives 2147483648 and is refused.
  if (value > kMax) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

QString FrameSizeFromText(const QString& text) {
  if (text == kKeepFrameSizeText || text == kNoVideoFrameSizeText) return {};
  return text;
}

QString FrameRateFromText(const QString& text) {
  if (text == kKeepFrameRateText || text == kNoVideoText) return {};
  return text;
}

std::optional<int> VideoBitrateFromText(const QString& text) {
  // Every other text goes through the kbps parse, so the keep entry or a bare number without
  // "kbps" gives nullopt.
  if (text == kNoVideoText) return kBitrateNotSet;
  return ThousandthsOf(KbpsNumberPart(text), /*decimalsAllowed=*/false);
}

std::optional<int> AudioBitrateFromText(const QString& text) {
  if (text == kAutoAudioBitrateText) return kBitrateNotSet;
  return ThousandthsOf(KbpsNumberPart(text), /*decimalsAllowed=*/true);
}

QString SampleRateFromText(const QString& text) {
  // "AUTO" is used only when all six lists are read at once. The change handler's variant below
  // writes "" for the same text.
  if (text == kAutoSampleRateText) return QStringLiteral("AUTO");
  return text;
}

QString SampleRateFromChangedText(const QString& text) {
  if (text == kAutoSampleRateText) return {};
  return text;
}

std::optional<QString> AspectRatioFromText(const QString& text) {
  if (text == kKeepAspectText || text == kNoVideoText) return QString();
  // Only exact texts match. Any other wording falls through to nullopt, and the aspect setting is
  // kept.
  if (text == QStringLiteral("普通视频4:3模式")) return QStringLiteral("4:3");
  if (text == QStringLiteral("宽屏视频16:9模式")) return QStringLiteral("16:9");
  if (text == QStringLiteral("宽屏视频37:20模式")) return QStringLiteral("37:20");
  if (text == QStringLiteral("宽屏视频47:20模式")) return QStringLiteral("47:20");
  return std::nullopt;
}

ListValues ValuesFromListTexts(const std::array<QString, kParameterCount>& texts) {
  auto textOf = [&texts](OptionParameter p) -> const QString& { return texts[IndexOf(p)]; };
  ListValues v;
  v.frameSize = FrameSizeFromText(textOf(OptionParameter::FrameSize));
  v.frameRate = FrameRateFromText(textOf(OptionParameter::FrameRate));
  v.videoBitrate = VideoBitrateFromText(textOf(OptionParameter::VideoBitrate));
  v.sampleRate = SampleRateFromText(textOf(OptionParameter::SampleRate));
  v.audioBitrate = AudioBitrateFromText(textOf(OptionParameter::AudioBitrate));
  v.aspectRatio = AspectRatioFromText(textOf(OptionParameter::AspectMode));
  return v;
}

std::optional<QString> ColumnTextFromListText(OptionParameter p, const QString& text) {
  // kBitrateNotSet becomes "-1000", and a bitrate of 768 kbps becomes "768000".
  auto asText = [](std::optional<int> bitrate) -> std::optional<QString> {
    if (!bitrate) return std::nullopt;
    return QString::number(*bitrate);
  };
  switch (p) {
    case OptionParameter::FrameSize:
      return FrameSizeFromText(text);
    case OptionParameter::VideoBitrate:
      return asText(VideoBitrateFromText(text));
    case OptionParameter::FrameRate:
      return FrameRateFromText(text);
    case OptionParameter::AudioBitrate:
      return asText(AudioBitrateFromText(text));
    case OptionParameter::SampleRate:
      return SampleRateFromChangedText(text);
    case OptionParameter::AspectMode:
      return AspectRatioFromText(text);
  }
  return std::nullopt;
}

QString PairText(int position) {
  // For example, 3 gives "03", while -1 (no selection) and 100 both give "99".
  if (position < 0 || position > 99) return QStringLiteral("99");
  return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

QString EncodeOptionIndexString(const OptionPositions& positions) {
  QString text;
  for (OptionParameter p : kOptionIndexOrder) text += PairText(positions[IndexOf(p)]);
  return text;
}

QString WithPair(const QString& text, OptionParameter p, int position) {
  // A short text is padded first: "0102" becomes "010200000000", and the AudioBitrate pair (slot
  // 2) then replaces characters 5-6.
  QString result = text.left(12);
  while (result.size() < 12) result.append(QLatin1Char('0'));
  result.replace(PairIndex(p) * 2, 2, PairText(position));
  return result;
}

std::optional<OptionPositions> DecodeOptionIndexString(const QString& text) {
  // A text longer than twelve characters is accepted; everything after the twelfth character is
  // ignored.
  if (text.size() < 12) return std::nullopt;
  OptionPositions positions{};
  for (std::size_t pair = 0; pair < kOptionIndexOrder.size(); ++pair) {
    const QChar tens = text.at(static_cast<qsizetype>(pair * 2));
    const QChar ones = text.at(static_cast<qsizetype>(pair * 2 + 1));
    if (!IsAsciiDigit(tens) || !IsAsciiDigit(ones)) return std::nullopt;
    // Each pair is stored at its parameter's enumerator index. The fifth pair, characters 9-10,
    // goes to positions[IndexOf(FrameRate)], which is positions[2].
    positions[IndexOf(kOptionIndexOrder[pair])] = (tens.unicode() - '0') * 10 + (ones.unicode() - '0');
  }
  return positions;
}

}  // namespace optionlists
