// Reading the output option texts, choosing the container, and the refusals of an output.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "engine/conversion/OutputSettings.h"
#include "engine/conversion/TaskConversion.h"

using namespace engine;

// Runs the option parsers, the muxer choice, the norm decision and ValidateOutput against files
// made in one temporary folder.
class TestOutputSettings : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Path of the one-byte input that the refusal tests must recognise under every name it is given.
  QString input_;

 private slots:
  // Builds the folder once for all tests: a one-byte input, a subfolder for a dot-dot path, a
  // folder named like an output file, and a symbolic and a hard link to the input.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    input_ = dir_.filePath("in.avi");
    QFile f(input_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QVERIFY(QDir(dir_.path()).mkdir("sub"));
    QVERIFY(QDir(dir_.path()).mkdir("folder.mp4"));
    // QFile::link makes a symbolic link; the POSIX link call below gives the same file a second
    // name, which comparing paths alone cannot tell apart.
    QVERIFY(QFile::link(input_, dir_.filePath("link.avi")));
    QCOMPARE(::link(input_.toLocal8Bit().constData(), dir_.filePath("hard.avi").toLocal8Bit().constData()), 0);
  }

  void readsFrameRates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::newRow("whole") << "15" << 15 << 1;
    QTest::newRow("two decimals") << "25.00" << 25 << 1;
    // Two-decimal NTSC rates are read as the exact 1001 fraction, not as 2997/100.
    QTest::newRow("ntsc") << "29.97" << 30000 << 1001;
    QTest::newRow("film 23.97") << "23.97" << 24000 << 1001;
    // Both 23.97 and 23.98 map to 24000/1001, which is about 23.976 and lies between them.
    QTest::newRow("film 23.98") << "23.98" << 24000 << 1001;
    // 12.5 comes back reduced to 25/2.
    QTest::newRow("half") << "12.5" << 25 << 2;
    QTest::newRow("fraction") << "30000/1001" << 30000 << 1001;
  }
  void readsFrameRates() {
    QFETCH(QString, text);
    QFETCH(int, num);
    QFETCH(int, den);
    AVRational r{};
    QVERIFY(ParseFrameRate(text.toStdString(), r));
    QCOMPARE(r.num, num);
    QCOMPARE(r.den, den);
  }

  void readsSizesAndAspects() {
    int w = 0, h = 0;
    // Width and height may be split by an asterisk or by an x.
    QVERIFY(ParseFrameSize("320*240", w, h));
    QCOMPARE(w, 320);
    QCOMPARE(h, 240);
    QVERIFY(ParseFrameSize("1920x1080", w, h));
    QCOMPARE(h, 1080);
    // Each pair is the text read and the reduced fraction expected, so 1.5 must come back as 3/2.
    const char* aspects[][2] = {
        {"4:3", "4/3"}, {"16:9", "16/9"}, {"37:20", "37/20"}, {"47:20", "47/20"}, {"1.5", "3/2"}};
    for (auto& a : aspects) {
      AVRational r{};
      QVERIFY(ParseAspect(a[0], r));
      QCOMPARE(QString("%1/%2").arg(r.num).arg(r.den), QString(a[1]));
    }
  }

  void choosesTheContainer_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileExt");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("muxer");
    // ttIgnore sets no target, so the file name and then FileExt decide the container.
    QTest::newRow("by name") << "a.avi"
                             << "" << int(ttIgnore) << "avi";
    QTest::newRow("name wins over FileExt") << "a.mkv"
                                            << ".avi" << int(ttIgnore) << "matroska";
    // The vob extension is written by the dvd muxer, not by one of the same name.
    QTest::newRow("vob is the dvd stream") << "a.vob"
                                           << "" << int(ttIgnore) << "dvd";
    // A target such as VCD picks its own muxer, whatever the file name says.
    QTest::newRow("target wins over name") << "a.mpg"
                                           << "" << int(ttVCD) << "vcd";
    QTest::newRow("svcd") << "a.mpg"
                          << "" << int(ttSVCD) << "svcd";
    // FileExt is honoured with or without its leading dot; wmv is written by the asf muxer.
    QTest::newRow("FileExt without a dot") << "a"
                                           << "wmv" << int(ttIgnore) << "asf";
    QTest::newRow("ra named, rm extension") << "a.ra"
                                            << ".rm" << int(ttIgnore) << "rm";
    QTest::newRow("upper case") << "A.MP4"
                                << "" << int(ttIgnore) << "mp4";
    // Only the last path element counts, so the dot in the folder name is ignored and FileExt
    // decides.
    QTest::newRow("dot in a folder name") << "/x.avi/a"
                                          << ".mp3" << int(ttIgnore) << "mp3";
  }
  void choosesTheContainer() {
    QFETCH(QString, name);
    QFETCH(QString, fileExt);
    QFETCH(int, target);
    QFETCH(QString, muxer);
    TOutputOptions o;
    o.FileName = name.toStdString();
    o.FileExt = fileExt.toStdString();
    o.TargetType = static_cast<TOptionTargetType>(target);
    std::string error;
    const AVOutputFormat* f = ChooseMuxer(o, error);
    // On failure, the error text becomes the test's message.
    QVERIFY2(f, error.c_str());
    QCOMPARE(QString(f->name), muxer);
  }

  void decidesTheNorm_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("norm");
    // Under ntAuto, 25 fps picks PAL and the 1001 rates pick NTSC; any other rate, including 0/1
    // for no video, takes the fallback.
    QTest::newRow("25 fps is PAL") << int(ntAuto) << 25 << 1 << int(ntNTSC) << int(ntPAL);
    QTest::newRow("29.97 is NTSC") << int(ntAuto) << 30000 << 1001 << int(ntPAL) << int(ntNTSC);
    QTest::newRow("film is NTSC") << int(ntAuto) << 24000 << 1001 << int(ntPAL) << int(ntNTSC);
    QTest::newRow("30 fps falls back") << int(ntAuto) << 30 << 1 << int(ntNTSC) << int(ntNTSC);
    QTest::newRow("no video falls back") << int(ntAuto) << 0 << 1 << int(ntPAL) << int(ntPAL);
    // A norm asked for outright is used even when the rate points to the other one.
    QTest::newRow("asked for wins") << int(ntNTSC) << 25 << 1 << int(ntPAL) << int(ntNTSC);
  }
  void decidesTheNorm() {
    QFETCH(int, requested);
    QFETCH(int, num);
    QFETCH(int, den);
    QFETCH(int, fallback);
    QFETCH(int, norm);
    QCOMPARE(int(DecideNorm(TOptionNormType(requested), AVRational{num, den}, TOptionNormType(fallback))), norm);
  }

  // Each row sets one field to a bad value and names a phrase that the refusal must contain.
  void refusesBadOutputs_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no name") << "FileName"
                             << ""
                             << "No output file name";
    QTest::newRow("unknown extension") << "FileName"
                                       << "out.xyz"
                                       << "No container";
    QTest::newRow("unknown FileExt") << "FileExt"
                                     << ".xyz"
                                     << "No container";
    QTest::newRow("size without height") << "FrameSize"
                                         << "320*"
                                         << "frame size";
    QTest::newRow("size of zero") << "FrameSize"
                                  << "0*240"
                                  << "frame size";
    QTest::newRow("negative size") << "FrameSize"
                                   << "-320*240"
                                   << "frame size";
    // Non-ASCII text in place of a size is refused like any other words.
    QTest::newRow("size in words") << "FrameSize"
                                   << "保持原分辨率"
                                   << "frame size";
    QTest::newRow("rate in words") << "FrameRate"
                                   << "fast"
                                   << "frame rate";
    QTest::newRow("rate of zero") << "FrameRate"
                                  << "0"
                                  << "frame rate";
    QTest::newRow("negative rate") << "FrameRate"
                                   << "-25"
                                   << "frame rate";
    // A trailing unit makes the whole rate text invalid instead of being dropped.
    QTest::newRow("rate with a unit") << "FrameRate"
                                      << "25fps"
                                      << "frame rate";
    // 4:0 has a zero denominator and 0:3 gives a zero aspect; both are refused.
    QTest::newRow("aspect over zero") << "FrameAspectRatio"
                                      << "4:0"
                                      << "aspect";
    QTest::newRow("aspect of zero") << "FrameAspectRatio"
                                    << "0:3"
                                    << "aspect";
    QTest::newRow("aspect in words") << "FrameAspectRatio"
                                     << "wide"
                                     << "aspect";
    QTest::newRow("unknown preset") << "VideoPreset"
                                    << "libx264-hq"
                                    << "preset";
    // This row and the next three name the input by its own path, through a dot-dot path, a
    // symbolic link and a hard link, and each must be seen as the same file.
    QTest::newRow("the input itself") << "FileName"
                                      << "in.avi"
                                      << "input file itself";
    QTest::newRow("the input through dot parts") << "FileName"
                                                 << "sub/../in.avi"
                                                 << "input file itself";
    QTest::newRow("the input through a link") << "FileName"
                                              << "link.avi"
                                              << "input file itself";
    QTest::newRow("the input through a hard link") << "FileName"
                                                   << "hard.avi"
                                                   << "input file itself";
    // An existing folder with a container extension is refused as an output.
    QTest::newRow("a folder") << "FileName"
                              << "folder.mp4"
                              << "folder";
  }
  void refusesBadOutputs() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    TInputOptions in;
    in.FileName = input_.toStdString();
    TOutputOptions o;
    // Starts from reset options and a valid out.mp4, so only the row's field can cause the
    // refusal.
    ResetOutputOptions(o);
    o.FileName = dir_.filePath("out.mp4").toStdString();
    const std::string v = value.toStdString();
    // An empty name stays empty; any other is placed in the temporary folder, which turns in.avi
    // into the input's own path.
    if (field == "FileName") o.FileName = v.empty() ? v : dir_.filePath(value).toStdString();
    if (field == "FileExt") {
      // The name loses its extension so that FileExt alone has to pick the container.
      o.FileName = dir_.filePath("out").toStdString();
      o.FileExt = v;
    }
    if (field == "FrameSize") o.FrameSize = v;
    if (field == "FrameRate") o.FrameRate = v;
    if (field == "FrameAspectRatio") o.FrameAspectRatio = v;
    if (field == "VideoPreset") o.VideoPreset = v;
    const QString error = QString::fromStdString(ValidateOutput(in, o));
    // Only a phrase is checked, so the rest of the message may change.
    QVERIFY2(error.contains(reason), qPrintable(error));
  }

  // Settings a DVD target or a phone-style H.264 setup would produce must pass, with an empty
  // string meaning accepted.
  void acceptsWhatThePresetsProduce() {
    TInputOptions in;
    in.FileName = input_.toStdString();
    TOutputOptions o;
    ResetOutputOptions(o);
    o.FileName = dir_.filePath("disc.mpg").toStdString();
    o.TargetType = ttDVD;
    QCOMPARE(QString::fromStdString(ValidateOutput(in, o)), QString());
    o.FileName = dir_.filePath("phone.mp4").toStdString();
    o.TargetType = ttIgnore;
    o.VideoCodec = "libx264";
    o.VideoPreset = "libx264-default";
    o.FrameSize = "1280*720";
    o.FrameRate = "29.97";
    o.FrameAspectRatio = "16:9";
    QCOMPARE(QString::fromStdString(ValidateOutput(in, o)), QString());
    // A missing encoder is the task's error when it runs, not a refusal now.
    o.VideoCodec = "nosuchencoder";
    // The encoder name is not checked here, so an unknown one still yields an empty error.
    QCOMPARE(QString::fromStdString(ValidateOutput(in, o)), QString());
  }

  // ResetOutputOptions overwrites values set before it with its unset marks: empty text, -1
  // numbers, ttIgnore, ntAuto, PAL as the norm fallback, -1.0 preload and kTimeUnset times.
  void resetValuesMeanNotSet() {
    TOutputOptions o;
    o.FileName = "x";
    o.VideoBitrate = 5;
    o.TargetType = ttDVD;
    ResetOutputOptions(o);
    QVERIFY(o.FileName.empty());
    QCOMPARE(o.VideoBitrate, -1);
    QCOMPARE(o.AudioVolume, -1);
    QCOMPARE(int(o.TargetType), int(ttIgnore));
    QCOMPARE(int(o.NormType), int(ntAuto));
    QCOMPARE(int(o.NormDefault), int(ntPAL));
    QCOMPARE(o.MuxPreload, -1.0);
    QCOMPARE(o.TimeStart, kTimeUnset);
    TInputOptions i;
    i.ProgramID = 3;
    // ResetInputOptions does the same for input options, with -1 for ProgramID and kTimeUnset for
    // the start time.
    ResetInputOptions(i);
    QCOMPARE(i.ProgramID, -1);
    QCOMPARE(i.TimeStart, kTimeUnset);
  }
};

QTEST_GUILESS_MAIN(TestOutputSettings)
#include "tst_output_settings.moc"
