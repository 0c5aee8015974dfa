// Disc outputs (VCD, SVCD, DVD) from the values their preset entries leave to the standard,
// and the values set afterwards that the standard cannot take.
#include <QTemporaryDir>
#include <QtTest>

#include "ConvertFile.h"
#include "MediaFacts.h"
#include "MpegStreamFacts.h"
#include "MpegSystemHeader.h"
#include "OutputOptionsFixture.h"
#include "engine/conversion/DiscStandard.h"
#include "engine/conversion/TaskConversion.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace engine;

namespace {

// The options a disc preset's row hands to the engine: no codec, size, rate or sample rate,
// the video bitrate "not set" (-1000), the audio bitrate left at its reset value.
TOutputOptions EntryOptions(const QString& name, TOptionTargetType target, TOptionNormType norm) {
  // Starts from the fixture's output options for this name and overwrites only the bitrate, target
  // and norm, so every other field keeps the fixture's value.
  TOutputOptions o = Output(name);
  o.VideoBitrate = -1000;
  o.TargetType = target;
  o.NormType = norm;
  return o;
}

// Formats the rational unreduced as num/den, so the rows expect texts such as "25/1" and
// "30000/1001".
QString RateText(AVRational r) { return QString("%1/%2").arg(r.num).arg(r.den); }

}  // namespace

// Three one-second sources are built once in a temporary folder by initTestCase. Each test slot
// converts one of them with a disc target and reads the output back to check codecs, size, rate,
// sound, muxer and header bounds, or checks the refusal message.
class TestDiscTargets : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString pal_;   // 426x240 H.264 at 25 fps, stereo AAC at 44.1 kHz
  QString ntsc_;  // the same at 29.97 fps
  QString film_;  // the same at 15 fps: no norm of its own

  // Every output lands inside the temporary folder, which is removed together with the test
  // object.
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Encodes a one-second 426x240 test pattern and a 440 Hz sine made stereo by -ac 2; the rate is
  // passed as FFmpeg rate text, and a failure shows FFmpeg's own error text.
  void MakeSource(const QString& path, const QString& rate) {
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=size=426x240:rate=%1:duration=1").arg(rate),
                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2",
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path},
                                    &error),
             qPrintable(error));
  }

  // "25" selects the PAL source and "15" the film source; any other text, such as "30000/1001",
  // selects the NTSC source.
  QString Source(const QString& rate) const { return rate == "25" ? pal_ : rate == "15" ? film_ : ntsc_; }

 private slots:
  void initTestCase() {
    // Keeps libav's log output down to errors for the whole run.
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
    // The paths are set before the sources are made, because MakeSource writes to them.
    pal_ = Path("pal.mp4");
    ntsc_ = Path("ntsc.mp4");
    film_ = Path("film.mp4");
    MakeSource(pal_, "25");
    MakeSource(ntsc_, "30000/1001");
    MakeSource(film_, "15");
  }

  // Each disc preset's entry values give its standard: codec, size, rate, sound and container.
  void entryValuesGiveTheStandard_data() {
    // Target and norm travel as int and are cast back to their enums in the test.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("norm");
    QTest::addColumn<QString>("sourceRate");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<bool>("dvdMuxer");  // DVD navigation packs present
    const auto row = [](const char* tag, const char* name, TOptionTargetType t, TOptionNormType n, const char* src,
                        const char* video, int w, int h, const char* rate, const char* audio, int hz, bool dvd) {
      QTest::newRow(tag) << name << int(t) << int(n) << src << video << w << h << rate << audio << hz << dvd;
    };
    // Each fixed-norm row uses a source at the other norm's rate, so the expected rate can only
    // come from the norm, never from the source.
    row("VCD PAL (2500)", "vcdpal.mpg", ttVCD, ntPAL, "30000/1001", "mpeg1video", 352, 288, "25/1", "mp2", 44100,
        false);
    row("VCD NTSC (2501)", "vcdntsc.mpg", ttVCD, ntNTSC, "25", "mpeg1video", 352, 240, "30000/1001", "mp2", 44100,
        false);
    row("SVCD PAL (2502)", "svcdpal.mpg", ttSVCD, ntPAL, "30000/1001", "mpeg2video", 480, 576, "25/1", "mp2", 44100,
        false);
    row("SVCD NTSC (2503)", "svcdntsc.mpg", ttSVCD, ntNTSC, "25", "mpeg2video", 480, 480, "30000/1001", "mp2", 44100,
        false);
    row("DVD PAL (2504)", "dvdpal.mpg", ttDVD, ntPAL, "30000/1001", "mpeg2video", 720, 576, "25/1", "ac3", 48000, true);
    row("DVD NTSC (2505)", "dvdntsc.mpg", ttDVD, ntNTSC, "25", "mpeg2video", 720, 480, "30000/1001", "ac3", 48000,
        true);
    row("DVD PAL as .vob (2506)", "dvdpal.vob", ttDVD, ntPAL, "25", "mpeg2video", 720, 576, "25/1", "ac3", 48000, true);
    // With the automatic norm, the 29.97 fps source gives NTSC values (352x240), while the 25 fps
    // source below gives PAL ones.
    row("automatic norm, 29.97 source", "autovcd.mpg", ttVCD, ntAuto, "30000/1001", "mpeg1video", 352, 240,
        "30000/1001", "mp2", 44100, false);
    row("automatic norm, 25 source", "autodvd.mpg", ttDVD, ntAuto, "25", "mpeg2video", 720, 576, "25/1", "ac3", 48000,
        true);
    // A 15 fps source matches neither norm, so it gets the PAL values: 480x576 at 25/1.
    row("automatic norm, 15 fps source: the default norm", "autosvcd.mpg", ttSVCD, ntAuto, "15", "mpeg2video", 480, 576,
        "25/1", "mp2", 44100, false);
  }
  void entryValuesGiveTheStandard() {
    QFETCH(QString, name);
    QFETCH(int, target);
    QFETCH(int, norm);
    QFETCH(QString, sourceRate);
    QFETCH(QString, videoCodec);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, rate);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);
    QFETCH(bool, dvdMuxer);
    // The path checked afterwards is read back from out.FileName after the conversion, not rebuilt
    // from Path(name).
    TOutputOptions out = EntryOptions(Path(name), TOptionTargetType(target), TOptionNormType(norm));
    const ConversionResult r = ConvertFile(Source(sourceRate), out);
    QVERIFY2(r.finished, r.error.c_str());
    const QString path = QString::fromStdString(out.FileName);
    const MediaFacts f = ReadMediaFacts(path);
    // Only checks that the container name contains "mpeg", which both the plain and the DVD muxer
    // names satisfy.
    QVERIFY(f.format.contains("mpeg"));
    QCOMPARE(f.videoCodec, videoCodec);
    QCOMPARE(f.width, width);
    QCOMPARE(f.height, height);
    QCOMPARE(RateText(f.frameRate), rate);
    QCOMPARE(f.audioCodec, audioCodec);
    QCOMPARE(f.sampleRate, sampleRate);
    QCOMPARE(f.channels, 2);
    // The duration may differ from the one-second source by less than 0.2 s; the failure message
    // shows the measured value.
    QVERIFY2(qAbs(f.duration - 1.0) < 0.2, qPrintable(QString::number(f.duration)));
    // Navigation packs must appear on DVD rows and be absent on VCD and SVCD rows.
    QCOMPARE(ReadMpegStreamFacts(path).navigationPacks, dvdMuxer);
  }

  // The system headers bound each stream's buffer by the encoder's own buffer size, as the ffmpeg
  // tool's -target writes them (VCD 46 KiB for video where the muxer's default is 230 KiB).
  void systemHeaderBoundsTheBuffers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("norm");
    QTest::addColumn<int>("videoStream");
    QTest::addColumn<int>("videoBound");
    QTest::addColumn<int>("audioStream");
    QTest::addColumn<int>("audioBound");
    // 0xE0 and 0xC0 are the first MPEG video and audio stream ids. 47104 is 46×1024, 235520 is
    // 230×1024 and 4096 is 4×1024.
    QTest::newRow("PAL VCD") << "hdrvcd.mpg" << int(ttVCD) << int(ntPAL) << 0xE0 << 47104 << 0xC0 << 4096;
    QTest::newRow("NTSC VCD") << "hdrvcdn.mpg" << int(ttVCD) << int(ntNTSC) << 0xE0 << 47104 << 0xC0 << 4096;
    QTest::newRow("PAL SVCD") << "hdrsvcd.mpg" << int(ttSVCD) << int(ntPAL) << 0xE0 << 235520 << 0xC0 << 4096;
    // DVD headers name all video streams (0xB9) and all audio streams (0xB8) at once.
    QTest::newRow("NTSC DVD") << "hdrdvd.mpg" << int(ttDVD) << int(ntNTSC) << 0xB9 << 235520 << 0xB8 << 4096;
  }
  void systemHeaderBoundsTheBuffers() {
    QFETCH(QString, name);
    QFETCH(int, target);
    QFETCH(int, norm);
    QFETCH(int, videoStream);
    QFETCH(int, videoBound);
    QFETCH(int, audioStream);
    QFETCH(int, audioBound);
    // Every row converts the PAL source; the norm comes from the row.
    TOutputOptions out = EntryOptions(Path(name), TOptionTargetType(target), TOptionNormType(norm));
    const ConversionResult r = ConvertFile(pal_, out);
    QVERIFY2(r.finished, r.error.c_str());
    // value() yields 0 for an id the header does not list, so a missing stream fails the
    // comparison instead of passing.
    const QMap<int, int> bounds = SystemHeaderBufferBounds(QString::fromStdString(out.FileName));
    // An empty map means no system header with bounds was found at all.
    QVERIFY(!bounds.isEmpty());
    QCOMPARE(bounds.value(videoStream), videoBound);
    QCOMPARE(bounds.value(audioStream), audioBound);
  }

  // A list changed on a disc row to a value the standard cannot take ends the task with a message
  // naming the value and the standard; nothing is left behind.
  void valueTheStandardCannotTakeIsNamed_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("norm");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("mentions");
    // 528000 is refused for VCD, and the message must name both it and the 1150 kbps that VCD
    // takes.
    QTest::newRow("VCD video bitrate 528 kbps (the list's default)")
        << int(ttVCD) << int(ntPAL) << "videoBitrate"
        << "528000" << QStringList{"PAL VCD", "528 kbps", "1150 kbps"};
    QTest::newRow("VCD video bitrate above its fixed rate")
        << int(ttVCD) << int(ntNTSC) << "videoBitrate"
        << "2000000" << QStringList{"NTSC VCD", "2000 kbps", "1150 kbps"};
    QTest::newRow("SVCD video bitrate above its highest")
        << int(ttSVCD) << int(ntPAL) << "videoBitrate"
        << "3000000" << QStringList{"PAL SVCD", "3000 kbps", "2516 kbps"};
    QTest::newRow("DVD video bitrate above its highest")
        << int(ttDVD) << int(ntPAL) << "videoBitrate"
        << "10000000" << QStringList{"PAL DVD", "10000 kbps", "9000 kbps"};
    // Frame rates are given as text with two decimals, as the option field holds them.
    QTest::newRow("VCD frame rate MPEG-1 cannot carry") << int(ttVCD) << int(ntPAL) << "frameRate"
                                                        << "15.00" << QStringList{"PAL VCD", "frame rate 15", "25"};
    QTest::newRow("VCD sample rate 22050") << int(ttVCD) << int(ntPAL) << "sampleRate"
                                           << "22050" << QStringList{"PAL VCD", "22050 Hz", "44100"};
    QTest::newRow("DVD sample rate 16000") << int(ttDVD) << int(ntNTSC) << "sampleRate"
                                           << "16000" << QStringList{"NTSC DVD", "16000 Hz", "48000"};
    // 144 kbps is checked against MP2, so the message names the codec rather than a limit.
    QTest::newRow("SVCD audio bitrate MP2 cannot have") << int(ttSVCD) << int(ntPAL) << "audioBitrate"
                                                        << "144000" << QStringList{"PAL SVCD", "144 kbps", "MP2"};
  }
  void valueTheStandardCannotTakeIsNamed() {
    QFETCH(int, target);
    QFETCH(int, norm);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, mentions);
    // Every row writes refused.mpg from the PAL source, and the file must not exist afterwards.
    TOutputOptions out = EntryOptions(Path("refused.mpg"), TOptionTargetType(target), TOptionNormType(norm));
    // Only the field the row names is overwritten; the others keep the entry values.
    if (field == "videoBitrate") out.VideoBitrate = value.toInt();
    if (field == "audioBitrate") out.AudioBitrate = value.toInt();
    if (field == "sampleRate") out.AudioSampleRate = value.toInt();
    if (field == "frameRate") out.FrameRate = value.toStdString();
    const ConversionResult r = ConvertFile(pal_, out);
    // A refusal is neither a finished nor a stopped task.
    QVERIFY(!r.finished);
    QVERIFY(!r.stopped);
    const QString error = QString::fromStdString(r.error);
    for (const QString& m : mentions) QVERIFY2(error.contains(m), qPrintable(error));
    QVERIFY2(error.contains(QString::fromStdString(out.FileName)), qPrintable(error));
    // The message must be the engine's own wording, not libav's generic "Invalid argument".
    QVERIFY2(!error.contains("Invalid argument"), qPrintable(error));
    QVERIFY(!QFile::exists(QString::fromStdString(out.FileName)));
  }

  // Values set afterwards that the standard can take replace the target's, as on any other row.
  void valuesTheStandardTakesReplaceItsOwn() {
    // NTSC SVCD from the NTSC source, yet overridden with PAL's 25 fps and 48 kHz. The 528000 that
    // VCD refuses is accepted here.
    TOutputOptions out = EntryOptions(Path("listvalues.mpg"), ttSVCD, ntNTSC);
    out.VideoBitrate = 528000;
    // The frame size is written as "W*H".
    out.FrameSize = "480*480";
    out.FrameRate = "25.00";
    out.AudioBitrate = 128000;
    out.AudioSampleRate = 48000;
    const ConversionResult r = ConvertFile(ntsc_, out);
    QVERIFY2(r.finished, r.error.c_str());
    const MediaFacts f = ReadMediaFacts(QString::fromStdString(out.FileName));
    QCOMPARE(f.width, 480);
    QCOMPARE(f.height, 480);
    QCOMPARE(RateText(f.frameRate), QString("25/1"));
    QCOMPARE(f.sampleRate, 48000);
    // A VCD bitrate equal to the fixed 1150 kbps passes, unlike 528000 and 2000000 in the refusal
    // rows.
    TOutputOptions vcd = EntryOptions(Path("vcdfixed.mpg"), ttVCD, ntPAL);
    vcd.VideoBitrate = 1150000;  // the fixed rate itself
    const ConversionResult fixed = ConvertFile(pal_, vcd);
    QVERIFY2(fixed.finished, fixed.error.c_str());
  }

  // The name puts the norm before the target. ntAuto without a source names PAL, as the 15 fps
  // automatic row gives PAL values, and ttIgnore gives an empty name.
  void namesTheStandard() {
    QCOMPARE(DiscStandardName(DiscTarget(ttVCD, ntPAL)), std::string("PAL VCD"));
    QCOMPARE(DiscStandardName(DiscTarget(ttSVCD, ntNTSC)), std::string("NTSC SVCD"));
    QCOMPARE(DiscStandardName(DiscTarget(ttDVD, ntAuto)), std::string("PAL DVD"));
    QVERIFY(DiscStandardName(DiscTarget(ttIgnore, ntPAL)).empty());
  }
};

// QTEST_GUILESS_MAIN runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestDiscTargets)
#include "tst_disc_targets.moc"
