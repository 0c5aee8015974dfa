// The texts of the six parameter lists read as output settings, and the row text that keeps
// the six list positions. Run under a German default locale, where "4.75" would not read as
// a number if the locale were asked.
#include <QLocale>
#include <QtTest>

#include "optionlists/ParameterText.h"

using namespace optionlists;

namespace {
// Every bitrate the tables expect is non-negative or -1000, so this value cannot be confused with
// a real result. It lets one int column say both "gives this value" and "gives none".
constexpr int kKeeps = -99999;  // marks "the setting keeps its value" in the bitrate tables
// QCOMPARE on two optionals checks both emptiness and value. A row holding kKeeps therefore passes
// only when the parser returns nullopt, not when it returns the marker itself.
std::optional<int> FromMarker(int v) { return v == kKeeps ? std::nullopt : std::optional<int>(v); }

// Arguments go in fill order: frame size, video bitrate, frame rate, audio bitrate, sample rate,
// aspect. That is not the pair order of the row text, so Positions(4, 10, 4, 3, 5, 2) encodes as
// "041003020405".
OptionPositions Positions(int frameSize, int videoBitrate, int frameRate, int audioBitrate, int sampleRate,
                          int aspect) {
  return {frameSize, videoBitrate, frameRate, audioBitrate, sampleRate, aspect};
}
}  // namespace

class TstParameterText : public QObject {
  Q_OBJECT

 private slots:
  // A German default locale uses a decimal comma. The point-decimal rows below pass only if the
  // parsers ignore the default locale, and the "decimal comma" row must be rejected even though
  // this locale would read it.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

  // What a list's change handler writes into its row column, for every kind of list text.
  void columnTextOfListText_data() {
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("text");
    // false means the handler gets no value, so the row's column is left as it was.
    QTest::addColumn<bool>("gives");
    QTest::addColumn<QString>("column");
    // QTest columns hold the parameter as an int. The slot turns it back with
    // OptionParameter(parameter).
    const int size = int(OptionParameter::FrameSize), vbit = int(OptionParameter::VideoBitrate),
              rate = int(OptionParameter::FrameRate), abit = int(OptionParameter::AudioBitrate),
              sr = int(OptionParameter::SampleRate), aspect = int(OptionParameter::AspectMode);
    QTest::newRow("size keep") << size << "保持原分辨率" << true << "";
    QTest::newRow("size no video") << size << "该格式无视频" << true << "";
    QTest::newRow("size as is") << size << "320*240" << true << "320*240";
    // Video kbps texts become bits per second: 768 × 1000 = 768000.
    QTest::newRow("video bitrate") << vbit << "768 kbps" << true << "768000";
    QTest::newRow("video bitrate smallest") << vbit << "8 kbps" << true << "8000";
    // The video list's no-video text gives -1000. In bitrateTexts the audio list's automatic text
    // gives the same number.
    QTest::newRow("video no video") << vbit << "无视频" << true << "-1000";
    QTest::newRow("rate keep") << rate << "保持原帧速率" << true << "";
    QTest::newRow("rate no video") << rate << "无视频" << true << "";
    QTest::newRow("rate keeps its decimals") << rate << "29.97" << true << "29.97";
    // Frame-rate texts are copied as written, with no numeric rewrite. "25.00" does not shorten to
    // "25".
    QTest::newRow("rate 25.00 stays as written") << rate << "25.00" << true << "25.00";
    QTest::newRow("rate whole") << rate << "15" << true << "15";
    // Audio bitrates may carry decimals: 4.75 kbps × 1000 = 4750.
    QTest::newRow("audio 4.75") << abit << "4.75 kbps" << true << "4750";
    QTest::newRow("audio 5.9") << abit << "5.9 kbps" << true << "5900";
    QTest::newRow("audio 7.95") << abit << "7.95 kbps" << true << "7950";
    QTest::newRow("audio 12.2") << abit << "12.2 kbps" << true << "12200";
    QTest::newRow("audio whole") << abit << "128 kbps" << true << "128000";
    QTest::newRow("sample rate") << sr << "44100" << true << "44100";
    // Alone, the automatic sample-rate text gives an empty column. ValuesFromListTexts reads the
    // same text as "AUTO".
    QTest::newRow("sample rate auto") << sr << "自动音频采样率" << true << "";
    QTest::newRow("aspect keep") << aspect << "保持原视频模式" << true << "";
    QTest::newRow("aspect 4:3") << aspect << "普通视频4:3模式" << true << "4:3";
    QTest::newRow("aspect 16:9") << aspect << "宽屏视频16:9模式" << true << "16:9";
    QTest::newRow("aspect 37:20") << aspect << "宽屏视频37:20模式" << true << "37:20";
    QTest::newRow("aspect 47:20") << aspect << "宽屏视频47:20模式" << true << "47:20";
    QTest::newRow("aspect no video") << aspect << "无视频" << true << "";
    // A bare ratio is not one of the aspect list's texts, so nothing is given and the column keeps
    // its old value.
    QTest::newRow("aspect unknown keeps") << aspect << "16:9" << false << "";
    QTest::newRow("video bitrate unreadable keeps") << vbit << "fast" << false << "";
  }
  void columnTextOfListText() {
    QFETCH(int, parameter);
    QFETCH(QString, text);
    QFETCH(bool, gives);
    QFETCH(QString, column);
    const auto value = ColumnTextFromListText(OptionParameter(parameter), text);
    QCOMPARE(value.has_value(), gives);
    // The value is only dereferenced when one was expected, so a "keeps" row never reads an empty
    // optional.
    if (gives) QCOMPARE(*value, column);
  }

  void bitrateTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("audio");
    QTest::newRow("whole") << "768 kbps" << 768000 << 768000;
    QTest::newRow("largest in any list") << "4000 kbps" << 4000000 << 4000000;
    QTest::newRow("blanks around the number") << "  96   kbps" << 96000 << 96000;
    // Only the audio parser accepts decimals. The video parser gives nothing for the same text.
    QTest::newRow("two decimals") << "4.75 kbps" << kKeeps << 4750;
    QTest::newRow("one decimal") << "10.2 kbps" << kKeeps << 10200;
    // Zeros beyond the thousandths still give a whole number of bits: 4.7500 kbps is 4750.
    QTest::newRow("trailing zeros beyond thousandths") << "4.7500 kbps" << kKeeps << 4750;
    // 4.7505 kbps would be 4750.5 bit/s, which is not a whole number, so both parsers refuse it.
    QTest::newRow("fraction of a bit per second") << "4.7505 kbps" << kKeeps << kKeeps;
    QTest::newRow("decimal comma") << "4,75 kbps" << kKeeps << kKeeps;
    QTest::newRow("point without digits") << "5. kbps" << kKeeps << kKeeps;
    QTest::newRow("no whole part") << ".5 kbps" << kKeeps << kKeeps;
    QTest::newRow("sign") << "-5 kbps" << kKeeps << kKeeps;
    QTest::newRow("no kbps") << "768" << kKeeps << kKeeps;
    QTest::newRow("kbps alone") << "kbps" << kKeeps << kKeeps;
    QTest::newRow("empty") << "" << kKeeps << kKeeps;
    // 2147484 × 1000 = 2147484000, which is above the int maximum of 2147483647. The next row,
    // 2147483 × 1000 = 2147483000, still fits.
    QTest::newRow("too large for an int") << "2147484 kbps" << kKeeps << kKeeps;
    QTest::newRow("largest that fits") << "2147483 kbps" << 2147483000 << 2147483000;
    // Each special text belongs to one list only. The video no-video text is not read as an audio
    // rate, and the audio automatic text is not read as a video rate.
    QTest::newRow("no video is not an audio rate") << "无视频" << -1000 << kKeeps;
    QTest::newRow("automatic audio rate") << "自动音频比特率" << kKeeps << -1000;
  }
  void bitrateTexts() {
    QFETCH(QString, text);
    QFETCH(int, video);
    QFETCH(int, audio);
    QCOMPARE(VideoBitrateFromText(text), FromMarker(video));
    QCOMPARE(AudioBitrateFromText(text), FromMarker(audio));
  }

  // Reading all six lists at once, as the add procedures and a preset choice do.
  void valuesOfAllSixLists() {
    // Slots are addressed through IndexOf, so the order of these assignments does not matter.
    std::array<QString, kParameterCount> audioOnly;
    audioOnly[IndexOf(OptionParameter::FrameSize)] = "该格式无视频";
    audioOnly[IndexOf(OptionParameter::VideoBitrate)] = "无视频";
    audioOnly[IndexOf(OptionParameter::FrameRate)] = "无视频";
    audioOnly[IndexOf(OptionParameter::AudioBitrate)] = "224 kbps";
    audioOnly[IndexOf(OptionParameter::SampleRate)] = "48000";
    audioOnly[IndexOf(OptionParameter::AspectMode)] = "无视频";
    const ListValues a = ValuesFromListTexts(audioOnly);
    QCOMPARE(a.frameSize, QString());
    QCOMPARE(a.frameRate, QString());
    QCOMPARE(a.videoBitrate, std::optional<int>(-1000));
    QCOMPARE(a.audioBitrate, std::optional<int>(224000));
    QCOMPARE(a.sampleRate, QString("48000"));
    // The aspect field holds an empty string rather than nullopt. The no-video text is a known
    // value that writes an empty column, not an unreadable one.
    QCOMPARE(a.aspectRatio, std::optional<QString>(QString()));

    std::array<QString, kParameterCount> video;
    video[IndexOf(OptionParameter::FrameSize)] = "640*480";
    video[IndexOf(OptionParameter::VideoBitrate)] = "768 kbps";
    video[IndexOf(OptionParameter::FrameRate)] = "29.97";
    video[IndexOf(OptionParameter::AudioBitrate)] = "12.2 kbps";
    video[IndexOf(OptionParameter::SampleRate)] = "自动音频采样率";
    video[IndexOf(OptionParameter::AspectMode)] = "宽屏视频16:9模式";
    const ListValues v = ValuesFromListTexts(video);
    QCOMPARE(v.frameSize, QString("640*480"));
    QCOMPARE(v.frameRate, QString("29.97"));
    QCOMPARE(v.videoBitrate, std::optional<int>(768000));
    // The 12.2 kbps list text goes through the same decimal rule as bitrateTexts: 12.2 × 1000 =
    // 12200.
    QCOMPARE(v.audioBitrate, std::optional<int>(12200));
    QCOMPARE(v.sampleRate, QString("AUTO"));  // all six at once: the automatic rate is "AUTO"
    QCOMPARE(v.aspectRatio, std::optional<QString>("16:9"));
  }

  void encodeOptionIndexString_data() {
    QTest::addColumn<OptionPositions>("positions");
    QTest::addColumn<QString>("text");
    // Pairs: frame size, video bitrate, audio bitrate, aspect, frame rate, sample rate.
    QTest::newRow("pair order") << Positions(4, 10, 4, 3, 5, 2) << "041003020405";
    QTest::newRow("zeros") << Positions(0, 0, 0, 0, 0, 0) << "000000000000";
    // Each pair is two digits, so positions up to 99 fit. 27 is the largest any list needs here.
    QTest::newRow("largest list") << Positions(27, 14, 11, 16, 6, 4) << "271416041106";
    // A list with no selection (-1) is written as the pair "99".
    QTest::newRow("no selection") << Positions(-1, 3, 0, 0, 0, 0) << "990300000000";
  }
  void encodeOptionIndexString() {
    QFETCH(OptionPositions, positions);
    QFETCH(QString, text);
    QCOMPARE(EncodeOptionIndexString(positions), text);
  }

  void rewriteOnePair_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("after");
    const QString start = "041003020405";
    // The frame-rate pair is the fifth, so only that pair changes: "04" becomes "11" and the rest
    // stays.
    QTest::newRow("frame rate 11") << start << int(OptionParameter::FrameRate) << 11 << "041003021105";
    QTest::newRow("frame size 12") << start << int(OptionParameter::FrameSize) << 12 << "121003020405";
    QTest::newRow("sample rate 0") << start << int(OptionParameter::SampleRate) << 0 << "041003020400";
    QTest::newRow("video bitrate 7") << start << int(OptionParameter::VideoBitrate) << 7 << "040703020405";
    // Audio bitrate already holds 03, so writing 3 leaves the text unchanged.
    QTest::newRow("audio bitrate 3") << start << int(OptionParameter::AudioBitrate) << 3 << "041003020405";
    QTest::newRow("aspect 1") << start << int(OptionParameter::AspectMode) << 1 << "041003010405";
    // Text beyond the twelve digits is dropped before the pair is written.
    QTest::newRow("tail dropped") << start + "77" << int(OptionParameter::AspectMode) << 1 << "041003010405";
    // A short text is padded with "00" pairs up to twelve digits. Here the sixth pair, sample
    // rate, then becomes "05".
    QTest::newRow("short text padded") << "0410" << int(OptionParameter::SampleRate) << 5 << "041000000005";
    QTest::newRow("empty text") << "" << int(OptionParameter::FrameSize) << 2 << "020000000000";
  }
  void rewriteOnePair() {
    QFETCH(QString, before);
    QFETCH(int, parameter);
    QFETCH(int, position);
    QFETCH(QString, after);
    QCOMPARE(WithPair(before, OptionParameter(parameter), position), after);
  }

  void decodeOptionIndexString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<OptionPositions>("positions");
    QTest::newRow("pairs in their order") << "041003020405" << true << Positions(4, 10, 4, 3, 5, 2);
    // Only the first twelve characters are read. Anything after them does not affect the result.
    QTest::newRow("beyond twelve ignored") << "041003020405xx" << true << Positions(4, 10, 4, 3, 5, 2);
    QTest::newRow("too short") << "04100302040" << false << OptionPositions{};
    QTest::newRow("empty") << "" << false << OptionPositions{};
    QTest::newRow("letter in a pair") << "0410030204a5" << false << OptionPositions{};
    QTest::newRow("blank in a pair") << "04 003020405" << false << OptionPositions{};
    // The sign row fails even though "-1" would read as a number, so a pair must be two digits and
    // nothing else.
    QTest::newRow("sign") << "-11003020405" << false << OptionPositions{};
    // A full-width digit counts as a digit in Unicode, yet it is refused. Only the ASCII digits 0
    // to 9 are accepted.
    QTest::newRow("full-width digit") << "0410030204０5" << false << OptionPositions{};
  }
  void decodeOptionIndexString() {
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(OptionPositions, positions);
    const auto decoded = DecodeOptionIndexString(text);
    QCOMPARE(decoded.has_value(), readable);
    if (readable) QCOMPARE(*decoded, positions);
  }

  void pairTextRoundTrips() {
    // Frame size is the first index and first pair, while aspect is the last index but the fourth
    // pair. Checking both covers a pair that keeps its place and one that moves, over every value
    // from 0 to 99.
    for (int position = 0; position <= 99; ++position) {
      const QString text = EncodeOptionIndexString(Positions(position, 0, 0, 0, 0, position));
      const auto decoded = DecodeOptionIndexString(text);
      QVERIFY(decoded);
      QCOMPARE((*decoded)[IndexOf(OptionParameter::FrameSize)], position);
      QCOMPARE((*decoded)[IndexOf(OptionParameter::AspectMode)], position);
    }
    QCOMPARE(PairText(3), QString("03"));
    // Positions above 99 are clamped to "99" rather than widening the pair.
    QCOMPARE(PairText(100), QString("99"));
  }
};

QTEST_GUILESS_MAIN(TstParameterText)
#include "tst_parameter_text.moc"
