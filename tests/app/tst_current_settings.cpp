/*
 * Checks that Reset on CurrentSettings clears every field that Describe prints except the input
 * path, and that applying an output preset, either when a file is added or onto a job row, yields
 * the expected output name and settings columns. The preset tables are loaded once in initTestCase
 * and looked up by id for each data row. Leftovers gives every field a value that is not its reset
 * value, so any field a call fails to set shows up in the comparison.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "joblist/RowSettingsColumns.h"
#include "presets/CurrentSettings.h"
#include "presets/PresetTables.h"

using presets::CurrentSettings;

namespace {

// Joins the fields as key=value pairs separated by spaces, so one QCOMPARE failure shows every
// differing field together; bitrates print as numbers and the flag as true or false.
QString Describe(const CurrentSettings& s) {
  return QStringList{"out=" + s.Video_OutPutFileName,
                     "add=" + s.Video_AddFileName,
                     "fileExt=" + s.Video_FileExt,
                     "video=" + s.Video_VideoCodec,
                     "tag=" + s.Video_VideoTag,
                     "size=" + s.Video_FrameSize,
                     "rate=" + s.Video_FrameRate,
                     "vbit=" + QString::number(s.Video_VideoBitrate),
                     "aspect=" + s.Video_FrameAspectRatio,
                     "audio=" + s.Video_AudioCodec,
                     "ch=" + s.Video_AudioChannels,
                     "sr=" + s.Video_AudioSampleRate,
                     "abit=" + QString::number(s.Video_AudioBitrate),
                     "vol=" + s.Video_AudioVolume,
                     QString("noVideo=") + (s.Video_DisableVideo ? "true" : "false"),
                     "target=" + s.Video_TargetType,
                     "norm=" + s.Video_NormType}
      .join(' ');
}

// Settings left over from an earlier file, none of them a reset value.
CurrentSettings Leftovers() {
  CurrentSettings s;
  // Pointers let one loop set all thirteen string fields; the input path, the two bitrates and the
  // flag are not set by it and follow separately.
  for (QString* t :
       {&s.Video_OutPutFileName, &s.Video_FileExt, &s.Video_VideoCodec, &s.Video_VideoTag, &s.Video_FrameSize,
        &s.Video_FrameRate, &s.Video_FrameAspectRatio, &s.Video_AudioCodec, &s.Video_AudioChannels,
        &s.Video_AudioSampleRate, &s.Video_AudioVolume, &s.Video_TargetType, &s.Video_NormType})
    *t = "left over";
  // The rowWriteTouchesOnlyTheSettingsColumns test checks that this input survives a row write.
  s.Video_AddFileName = "/clips/talk.avi";
  s.Video_VideoBitrate = 555000;
  s.Video_AudioBitrate = 64000;
  s.Video_DisableVideo = true;
  return s;
}

joblist::JobRow NumberedRow() {
  joblist::JobRow row;
  // Each cell holds its own index, for example column 3 holds "cell 3", so a wrongly written or
  // shifted cell shows up.
  for (int c = 0; c < joblist::kJobColumnCount; ++c) row[c] = QStringLiteral("cell %1").arg(c);
  return row;
}

}  // namespace

class TestCurrentSettings : public QObject {
  Q_OBJECT

  presets::PresetTables tables_;

 private slots:
  void initTestCase() {
    QString error;
    // A failed load stops the whole test case with the loader's message; the tables are moved into
    // tables_ so that every test reuses them.
    auto loaded = presets::LoadPresetTables(&error);
    QVERIFY2(loaded, qPrintable(error));
    tables_ = std::move(*loaded);
  }

  void resetKeepsOnlyTheInput() {
    CurrentSettings s = Leftovers();
    s.Reset();
    // A default CurrentSettings with only the input set is the expected reset state; the checks
    // after it pin the defaults: volume "256", both bitrates -1 and video enabled.
    CurrentSettings expected;
    expected.Video_AddFileName = "/clips/talk.avi";
    QCOMPARE(Describe(s), Describe(expected));
    QCOMPARE(s.Video_AudioVolume, QString("256"));
    QCOMPARE(s.Video_VideoBitrate, -1);
    QCOMPARE(s.Video_AudioBitrate, -1);
    QVERIFY(!s.Video_DisableVideo);
  }

  void presetApplied_data() {
    QTest::addColumn<int>("presetId");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<QStringList>("columns");  // 11 to 24
    QTest::newRow("2900 audio only") << 2900 << "/clips/talk.avi"
                                     << "talk.wma" << QStringList{"", "wmav2",  "2",     "", ".wma", "", "-1",
                                                                  "", "128000", "48000", "", "True", "", ""};
    QTest::newRow("2504 disc") << 2504 << "/clips/talk.avi"
                               << "talk.mpg" << QStringList{"", "",      "", "", "",      "",    "-1000",
                                                            "", "-1000", "", "", "False", "dvd", "PAL"};
    // The output name takes .ra while the stored extension column holds .rm.
    QTest::newRow("206 .ra name, .rm stored")
        << 206 << "/clips/song.flac"
        << "song.ra" << QStringList{"", "", "2", "", ".rm", "", "-1", "", "128000", "48000", "", "True", "", ""};
    // Only the last extension of a name with several dots is replaced: a.b.mkv becomes a.b.3gp.
    QTest::newRow("3209 3gp") << 3209 << "/clips/a.b.mkv"
                              << "a.b.3gp" << QStringList{"h263", "libfaac", "2",     "", ".3gp",  "176*144", "128000",
                                                          "12",   "48000",   "32000", "", "False", "",        ""};
    // An input with no extension gets one appended: clip becomes clip.avi.
    QTest::newRow("1600 tag and size kept empty")
        << 1600 << "/clips/clip"
        << "clip.avi" << QStringList{"mpeg4", "libmp3lame", "2",     "DX50", ".avi",  "", "816000",
                                     "25",    "128000",     "44100", "",     "False", "", ""};
    QTest::newRow("909 title's extension")
        << 909 << "/clips/x.avi"
        << "x.avi" << QStringList{"msmpeg4v1", "libmp3lame", "2",     "", ".avi",  "1280*720", "1200000",
                                  "25",        "128000",     "48000", "", "False", "",         ""};
    QTest::newRow("2001 aspect") << 2001 << "/clips/x.mov"
                                 << "x.mp4"
                                 << QStringList{"mpeg4", "libfaac", "2",     "",     ".mp4",  "640*480", "768000",
                                                "25",    "128000",  "48000", "16:9", "False", "",        ""};
  }

  // The add: the entry's values and the free output path; the volume is carried but never shown.
  void presetApplied() {
    QFETCH(int, presetId);
    QFETCH(QString, input);
    QFETCH(QString, outputName);
    QFETCH(QStringList, columns);
    // A fresh directory gives a known output folder, so the expected full path is that folder
    // joined with outputName.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    CurrentSettings s = Leftovers();
    s.Video_AddFileName = input;
    presets::ApplyPresetForAdd(s, *tables_.outputSettings.find(presetId), out.path(), {});
    QCOMPARE(s.Video_OutPutFileName, out.filePath(outputName));
    QCOMPARE(s.Video_AddFileName, input);
    QCOMPARE(s.Video_AudioVolume, QString("256"));
    QCOMPARE(joblist::SettingsColumnTexts(s), columns);
  }

  // A preset chosen for the selected row: columns 11 to 24 take the entry, every other cell stays.
  void rowWriteTouchesOnlyTheSettingsColumns_data() { presetApplied_data(); }
  void rowWriteTouchesOnlyTheSettingsColumns() {
    QFETCH(int, presetId);
    QFETCH(QStringList, columns);
    joblist::JobRow row = NumberedRow();
    CurrentSettings s = Leftovers();
    joblist::ApplyPresetToRow(s, *tables_.outputSettings.find(presetId), row);
    joblist::JobRow expected = NumberedRow();
    // The expected row is the numbered row with the settings span replaced from the data list,
    // offset by the first settings column, so that column takes columns[0].
    for (int c = joblist::kFirstSettingsColumn; c <= joblist::kLastSettingsColumn; ++c)
      expected[c] = columns[c - joblist::kFirstSettingsColumn];
    // Comparing cell by cell makes a failure name the column that differs.
    for (int c = 0; c < joblist::kJobColumnCount; ++c) QCOMPARE(row[c], expected[c]);
    // Leftovers set the output name to "left over", so its being empty shows the row write clears
    // it, while the input path is left as it was.
    QVERIFY(s.Video_OutPutFileName.isEmpty());
    QCOMPARE(s.Video_AddFileName, QString("/clips/talk.avi"));
  }
};

// Runs the tests under a QCoreApplication with no GUI; the .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestCurrentSettings)
#include "tst_current_settings.moc"
