// The run's widget-free rules: a row's settings columns as its task's output options, and the
// texts a progress notification writes into the row.
#include <QtTest>

#include "conversion/ProgressCells.h"
#include "conversion/RowTaskOptions.h"
#include "engine/conversion/EngineOptions.h"
#include "joblist/JobRow.h"

// Lets TOutputOptions serve as a QTest data column, so QFETCH can read the expected options.
Q_DECLARE_METATYPE(engine::TOutputOptions)

namespace {

// A row whose settings columns hold nothing but what `set` gives.
QStringList Row(const QList<QPair<int, QString>>& set) {
  QStringList cells;
  // Every column starts as an empty text, so each index below kJobColumnCount exists before `set`
  // fills some of them.
  for (int c = 0; c < joblist::kJobColumnCount; ++c) cells << QString();
  for (const auto& [column, text] : set) cells[column] = text;
  return cells;
}

// The fields the row mapping may touch, in one comparable text.
QString Fields(const engine::TOutputOptions& o) {
  // Both sides become one text, so a failing row prints every listed field of the result and of
  // the expectation side by side.
  return QStringLiteral(
             "vc=%1 vp=%2 ac=%3 ch=%4 tag=%5 ext=%6 size=%7 vb=%8 fr=%9 ab=%10 sr=%11 ar=%12 novideo=%13 "
             "target=%14 norm=%15 name=%16 lang=%17")
      .arg(QString::fromStdString(o.VideoCodec), QString::fromStdString(o.VideoPreset),
           QString::fromStdString(o.AudioCodec))
      .arg(o.AudioChannels)
      .arg(QString::fromStdString(o.VideoTag), QString::fromStdString(o.FileExt), QString::fromStdString(o.FrameSize))
      .arg(o.VideoBitrate)
      .arg(QString::fromStdString(o.FrameRate))
      .arg(o.AudioBitrate)
      .arg(o.AudioSampleRate)
      .arg(QString::fromStdString(o.FrameAspectRatio))
      .arg(o.DisableVideo)
      .arg(static_cast<int>(o.TargetType))
      .arg(static_cast<int>(o.NormType))
      .arg(QString::fromStdString(o.FileName), QString::fromStdString(o.AudioLanguage));
}

engine::TOutputOptions Defaults() {
  engine::TOutputOptions o;
  // Every expectation starts from these defaults and changes only the fields a row should alter.
  engine::ResetOutputOptions(o);
  return o;
}

}  // namespace

class TestConversionCells : public QObject {
  Q_OBJECT
 private slots:
  void rowColumnsBecomeOutputOptions_data() {
    using namespace joblist;
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<engine::TOutputOptions>("expected");

    // Empty cells count as "not set", so no field moves off its default.
    QTest::newRow("empty columns keep every default") << Row({}) << Defaults();

    // A libx264 row gets the preset "libx264-default" and loses its "avc1" tag.
    engine::TOutputOptions x264 = Defaults();
    x264.VideoCodec = "libx264";
    x264.VideoPreset = "libx264-default";
    QTest::newRow("libx264 takes its preset and drops the tag")
        << Row({{kColVideoCodec, "libx264"}, {kColVideoTag, "avc1"}}) << x264;

    engine::TOutputOptions xvid = Defaults();
    xvid.VideoCodec = "mpeg4";
    xvid.VideoTag = "XVID";
    QTest::newRow("another codec keeps the tag, no preset")
        << Row({{kColVideoCodec, "mpeg4"}, {kColVideoTag, "XVID"}}) << xvid;

    // AUTO and "-2000" leave their fields at the defaults, while the bitrate "-1000" and the
    // channels "-1" are stored as given.
    engine::TOutputOptions notSet = Defaults();
    notSet.VideoBitrate = -1000;
    notSet.AudioChannels = -1;
    QTest::newRow("not-set texts: AUTO, -1000, -2000") << Row({{kColAudioCodec, "AUTO"},
                                                               {kColSampleRate, "AUTO"},
                                                               {kColVideoBitrate, "-1000"},
                                                               {kColAudioBitrate, "-2000"},
                                                               {kColAudioChannels, "-1"}})
                                                       << notSet;

    // The texts as they appear in the rows: "True" turns off video, "svcd" and "NTSC" choose
    // ttSVCD and ntNTSC, and numbers are read as decimal.
    engine::TOutputOptions full = Defaults();
    full.AudioCodec = "wmav2";
    full.AudioChannels = 2;
    full.FileExt = ".wmv";
    full.FrameSize = "320*240";
    full.VideoBitrate = 768000;
    full.FrameRate = "29.97";
    full.AudioBitrate = 128000;
    full.AudioSampleRate = 44100;
    full.FrameAspectRatio = "4:3";
    full.DisableVideo = true;
    full.TargetType = engine::ttSVCD;
    full.NormType = engine::ntNTSC;
    QTest::newRow("every column set") << Row({{kColAudioCodec, "wmav2"},
                                              {kColAudioChannels, "2"},
                                              {kColFileExt, ".wmv"},
                                              {kColFrameSize, "320*240"},
                                              {kColVideoBitrate, "768000"},
                                              {kColFrameRate, "29.97"},
                                              {kColAudioBitrate, "128000"},
                                              {kColSampleRate, "44100"},
                                              {kColAspect, "4:3"},
                                              {kColDisableVideo, "True"},
                                              {kColTargetType, "svcd"},
                                              {kColNormType, "NTSC"}})
                                      << full;

    engine::TOutputOptions caseSensitive = Defaults();
    // "true", "VCD" and "pal" differ from the accepted texts only in case, so all three fields
    // keep their defaults.
    QTest::newRow("texts compare case-sensitively")
        << Row({{kColDisableVideo, "true"}, {kColTargetType, "VCD"}, {kColNormType, "pal"}}) << caseSensitive;

    engine::TOutputOptions dvd = Defaults();
    dvd.TargetType = engine::ttDVD;
    dvd.NormType = engine::ntPAL;
    QTest::newRow("dvd, PAL") << Row({{kColTargetType, "dvd"}, {kColNormType, "PAL"}}) << dvd;

    // "768k" and "two" are not decimal numbers, so the bitrate and the channels keep their
    // defaults.
    QTest::newRow("a number that is not decimal keeps the default")
        << Row({{kColVideoBitrate, "768k"}, {kColAudioChannels, "two"}}) << Defaults();
  }
  void rowColumnsBecomeOutputOptions() {
    QFETCH(QStringList, cells);
    QFETCH(engine::TOutputOptions, expected);
    // The output starts at the defaults, matching the expectations, so only fields the cells set
    // can differ.
    engine::TOutputOptions out = Defaults();
    conversion::RowCellsToOutputOptions(cells, out);
    QCOMPARE(Fields(out), Fields(expected));
  }

  // Durations are in microseconds: 3999999 of 10000000 gives 39%, not 40%, and 00:00:03. Sizes are
  // in bytes: 1572864 / 1048576 = 1.5MB, and 131072 gives 0.125, shown as "0.12MB". An FPS of 0
  // gives an empty speed.
  void progressTexts_data() {
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("converted");
    QTest::newRow("start") << 0LL << 10000000LL << 0 << 0LL << "0%"
                           << ""
                           << "00:00:00"
                           << "0MB";
    QTest::newRow("truncated percent") << 3999999LL << 10000000LL << 25 << 1572864LL << "39%"
                                       << "25"
                                       << "00:00:03"
                                       << "1.5MB";
    // A total of 0 gives "N/A" instead of a division by zero.
    QTest::newRow("length unknown") << 5000000LL << 0LL << 30 << 131072LL << "N/A"
                                    << "30"
                                    << "00:00:05"
                                    << "0.12MB";
    QTest::newRow("negative length") << 5000000LL << -1LL << 0 << 0LL << "N/A"
                                     << ""
                                     << "00:00:05"
                                     << "0MB";
    // Progress past the length is not capped: 10100000 of 10000000 shows 101%.
    QTest::newRow("past the end") << 10100000LL << 10000000LL << 1 << 0LL << "101%"
                                  << "1"
                                  << "00:00:10"
                                  << "0MB";
    // 3725000000 µs is 3725 s, which is 1 h 2 min 5 s, shown as 01:02:05.
    QTest::newRow("hours") << 3725000000LL << 7450000000LL << 0 << 0LL << "50%"
                           << ""
                           << "01:02:05"
                           << "0MB";
    // Both durations at the qint64 maximum still give 100%, and the time matches SecToDate of
    // maximum / 1000000 seconds.
    QTest::newRow("huge times do not overflow")
        << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max() << 0 << 0LL << "100%"
        << "" << joblist::SecToDate(std::numeric_limits<qint64>::max() / 1000000) << "0MB";
  }
  void progressTexts() {
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(int, fps);
    QFETCH(qint64, size);
    // Only the fields the cells are made from are set, for task 0.
    engine::TProgressInfo info;
    info.TaskIndex = 0;
    info.CurrentDuration = current;
    info.TotalDuration = total;
    info.FPS = fps;
    info.CurrentSize = size;
    const conversion::ProgressCells cells = conversion::ProgressCellsOf(info);
    QTEST(cells.progress, "progress");
    QTEST(cells.fps, "speed");
    QTEST(cells.currentTime, "time");
    QTEST(cells.convertedSize, "converted");
  }
};

// ProgressCellsOf and RowCellsToOutputOptions need no widgets, so a GUI-less application is
// enough.
QTEST_GUILESS_MAIN(TestConversionCells)
#include "tst_conversion_cells.moc"
