// Real conversions of small generated clips, each output read back and checked.
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "ConvertFile.h"
#include "MediaFacts.h"
#include "MpegStreamFacts.h"
#include "MpegTimestampPatch.h"
#include "OutputOptionsFixture.h"
#include "engine/conversion/TaskConversion.h"
#include "engine/media/TAVProbe.h"
#include "support/FileSizeLimit.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace engine;

namespace {

// The readback one output must match, as CheckOutput compares it. An empty text, a zero or -1
// turns that check off, and the video fields are compared only when videoCodec is set, the sound
// fields only when audioCodec is set.
struct Expected {
  QString format;      // part of the demuxer name
  QString videoCodec;  // empty: no video stream
  QString audioCodec;  // empty: no audio stream
  // Compared exactly, and only for outputs with video; sound-only rows leave them at 0.
  int width = 0, height = 0;
  QString frameRate;  // "30000/1001"; empty: not checked
  QString aspect;     // display aspect "16:9"; empty: not checked
  // Compared only when audioCodec is set. convertsAudioPresets_data also copies them into the
  // options it builds, so each row states the rate and channel count once.
  int sampleRate = 0, channels = 0;
  QString tag;      // empty: not checked
  // A tolerance of one frame either way: 30 expected for a 29.97 fps second accepts 29, 30 or 31.
  int frames = -1;  // video frames, checked to within one; -1: not checked
};

// One data row: the options handed to the conversion and what its output must show when read back.
struct Case {
  TOutputOptions out;
  Expected expect;
};

// Frame rates and aspects are compared as text, so {30000, 1001} becomes "30000/1001"; CheckOutput
// swaps the slash for a colon to compare aspects such as "16:9".
QString RateText(AVRational r) { return QString("%1/%2").arg(r.num).arg(r.den); }

// The CRC of a PNG chunk (type and data).
quint32 Crc32(const QByteArray& bytes) {
  // The reflected CRC-32 that PNG uses: the register starts all ones and is inverted at the end.
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    // Each byte goes into the low end of the register, and the eight shifts that follow consume it
    // low bit first.
    crc ^= quint8(byte);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only on a set bit, with no branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

// Lets Case serve as a QTest data column, so one QFETCH hands a test both its options and its
// expectations.
Q_DECLARE_METATYPE(Case)

class TestTaskConversion : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // The three inputs are made once in initTestCase and shared by every test that follows. A test
  // that needs a differently shaped input makes its own file in the same folder.
  QString clip_;       // 1 s, 320x240, 25 fps, 44.1 kHz mono
  QString longClip_;   // 3 s of the same
  QString audioClip_;  // 1 s of sound only

  // Every fixture and output lands in the temporary folder, which is removed together with the
  // test object.
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Puts ConvertFile's arguments in an order where progress and control can be left out; with no
  // control given, a default-constructed one is passed.
  ConversionResult Convert(const QString& input, const TOutputOptions& out, ConversionProgress* progress = nullptr,
                           const ConversionControl& control = {}) {
    return ConvertFile(input, out, control, progress);
  }

  // The output path goes after all the given arguments, so each caller passes only the options and
  // the inputs.
  void MakeFixture(const QStringList& args, const QString& path) {
    QString error;
    QVERIFY2(testsupport::RunFfmpeg(args + QStringList{path}, &error), qPrintable(error));
  }

  // One file of the bytes of several pieces, each made by the fixture tool with its own arguments,
  // as a copy joins recordings.
  void MakeJoinedFixture(const QList<QStringList>& pieces, const QString& path) {
    // The pieces' bytes in order, with no header rewritten, so the joined file holds the pieces
    // back to back as a byte-level copy makes them.
    QByteArray joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      // Each piece keeps the joined file's extension, so the tool writes it in the same container:
      // "joined0.ts" gives "joined0.ts.piece0.ts", then "joined0.ts.piece1.ts".
      const QString piece = path + ".piece" + QString::number(i) + "." + path.section('.', -1);
      MakeFixture(pieces[i], piece);
      QFile f(piece);
      QVERIFY(f.open(QIODevice::ReadOnly));
      joined += f.readAll();
    }
    // Opening WriteOnly truncates, so a file left by an earlier row with the same name is replaced
    // completely.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Comparing the byte count catches a short write, which would leave a joined file with its
    // last piece cut off.
    QCOMPARE(f.write(joined), qint64(joined.size()));
  }

  // Rows give a bare file name; it is moved into the temporary folder here, before the options are
  // stored in the row.
  void AddContainerRow(const char* name, TOutputOptions out, Expected e) {
    out.FileName = Path(QString::fromStdString(out.FileName)).toStdString();
    QTest::newRow(name) << Case{out, e};
  }

  // Checks one output against a row's expectations. The length is checked for every output,
  // sound-only or not, to within 0.2 s of sourceSeconds.
  void CheckOutput(const QString& path, const Expected& e, double sourceSeconds) {
    const MediaFacts f = ReadMediaFacts(path);
    QVERIFY2(f.opened, qPrintable(path));
    // A substring match on the demuxer name, as Expected::format states.
    QVERIFY2(f.format.contains(e.format), qPrintable(f.format));
    // Exact codec names; an empty expectation demands that the output has no stream of that kind.
    QCOMPARE(f.videoCodec, e.videoCodec);
    QCOMPARE(f.audioCodec, e.audioCodec);
    if (!e.videoCodec.isEmpty()) {
      QCOMPARE(f.width, e.width);
      QCOMPARE(f.height, e.height);
      if (!e.frameRate.isEmpty()) QCOMPARE(RateText(f.frameRate), e.frameRate);
      // The display aspect is compared, not the stored size: a 320x240 output with square pixels
      // reads back as "4:3".
      if (!e.aspect.isEmpty()) QCOMPARE(RateText(f.displayAspect).replace('/', ':'), e.aspect);
      if (!e.tag.isEmpty()) QCOMPARE(f.videoTag, e.tag);
      // The frame count read back is printed on failure, so a miss shows how far it was off.
      if (e.frames >= 0) QVERIFY2(qAbs(f.videoFrames - e.frames) <= 1, qPrintable(QString::number(f.videoFrames)));
    }
    if (!e.audioCodec.isEmpty()) {
      QCOMPARE(f.sampleRate, e.sampleRate);
      QCOMPARE(f.channels, e.channels);
    }
    // A length check runs for every output, so an output that stops early or runs long fails even
    // when its streams are right.
    QVERIFY2(qAbs(f.duration - sourceSeconds) < 0.2, qPrintable(QString::number(f.duration)));
  }

 private slots:
  // Logging is kept to errors so that warnings do not flood the output of the test run.
  void initTestCase() {
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
    clip_ = Path("clip.mp4");
    longClip_ = Path("long.mp4");
    audioClip_ = Path("tone.wav");
    QString error;
    QVERIFY2(testsupport::MakeClip(clip_, 1.0, 320, 240, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::MakeClip(longClip_, 3.0, 320, 240, "25", true, &error), qPrintable(error));
    // A width and height of 0 make the sound-only clip that audioClip_ holds.
    QVERIFY2(testsupport::MakeClip(audioClip_, 1.0, 0, 0, "25", true, &error), qPrintable(error));
  }

  // Every container family of the presets, both disc norms, the encoder aliases, codec tags.
  void convertsVideoPresets_data() {
    // Each row sets only what differs from the options Output builds for the name; o is reassigned
    // before every row, so no setting leaks from one row into the next.
    QTest::addColumn<Case>("c");
    TOutputOptions o;

    o = Output("phone.mp4");
    o.VideoCodec = "libx264";
    o.VideoPreset = "libx264-default";
    o.AudioCodec = "libfaac";
    // Frame sizes are written with '*' between width and height.
    o.FrameSize = "480*272";
    // "29.97" is expected back as the exact rate 30000/1001, so one second holds 30 frames.
    o.FrameRate = "29.97";
    o.VideoBitrate = 768000;
    o.AudioBitrate = 128000;
    o.AudioChannels = 2;
    o.AudioSampleRate = 48000;
    o.FrameAspectRatio = "16:9";
    // With FrameAspectRatio set, the expected display aspect is 16:9 even though 480x272 is not
    // exactly that shape.
    AddContainerRow("mp4 h264 aac", o, {"mp4", "h264", "aac", 480, 272, "30000/1001", "16:9", 48000, 2, "", 30});

    o = Output("divx.avi");
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "libmp3lame";
    // The codec tag asked for must come back as the stream's tag, which this row checks.
    o.VideoTag = "DX50";
    o.FrameRate = "25";
    o.VideoBitrate = 816000;
    o.AudioBitrate = 128000;
    o.AudioChannels = 2;
    o.AudioSampleRate = 44100;
    // No FrameSize is set, so the source's 320x240 is expected, and its display aspect reads as
    // 4:3.
    AddContainerRow("avi mpeg4 mp3 DX50", o, {"avi", "mpeg4", "mp3", 320, 240, "25/1", "4:3", 44100, 2, "DX50", 25});

    o = Output("xvid.avi");
    o.VideoCodec = "libxvid";
    o.AudioCodec = "libmp3lame";
    // An odd height is asked for; the row expects 352, one less than the 353 requested.
    o.FrameSize = "640*353";
    o.VideoBitrate = 1000000;
    AddContainerRow("avi xvid, odd height made even", o,
                    {"avi", "mpeg4", "mp3", 640, 352, "25/1", "", 44100, 1, "", 25});

    o = Output("old.avi");
    // The row expects msmpeg4v2 back where msmpeg4v1 was asked for.
    o.VideoCodec = "msmpeg4v1";
    o.AudioCodec = "libmp3lame";
    o.FrameSize = "176*144";
    AddContainerRow("avi msmpeg4v1 stands in as v2", o,
                    {"avi", "msmpeg4v2", "mp3", 176, 144, "25/1", "", 44100, 1, "", 25});

    // The frame rate is not checked here (an empty frameRate); the frame count of 30 still shows
    // that 30 fps was used.
    o = Output("clip.wmv");
    o.VideoCodec = "wmv2";
    o.AudioCodec = "wmav2";
    o.FrameRate = "30";
    o.AudioSampleRate = 48000;
    o.AudioChannels = 2;
    AddContainerRow("wmv", o, {"asf", "wmv2", "wmav2", 320, 240, "", "", 48000, 2, "", 30});

    // msmpeg4 is expected back as msmpeg4v3.
    o = Output("clip.asf");
    o.VideoCodec = "msmpeg4";
    o.AudioCodec = "wmav2";
    AddContainerRow("asf", o, {"asf", "msmpeg4v3", "wmav2", 320, 240, "", "", 44100, 1, "", 25});

    // A size of 176x144 is set because, as failureNamesTheCauseAndRemovesTheOutput shows, the h263
    // encoder refuses the source's 320x240.
    o = Output("phone.3gp");
    o.VideoCodec = "h263";
    o.AudioCodec = "libfaac";
    o.FrameSize = "176*144";
    o.FrameRate = "12";
    o.VideoBitrate = 128000;
    o.AudioBitrate = 48000;
    o.AudioChannels = 2;
    o.AudioSampleRate = 32000;
    // Lowering 25 fps to 12 gives 14 frames for 1 s, exactly as the ffmpeg tool does.
    AddContainerRow("3gp h263 aac", o, {"3gp", "h263", "aac", 176, 144, "12/1", "", 32000, 2, "", 14});

    // AMR narrowband at 8 kHz mono, at 12200 bit/s.
    o = Output("amr.3gp");
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "libopencore_amrnb";
    o.FrameSize = "176*144";
    o.FrameRate = "12";
    o.AudioBitrate = 12200;
    o.AudioChannels = 1;
    o.AudioSampleRate = 8000;
    o.FrameAspectRatio = "4:3";
    AddContainerRow("3gp mpeg4 mono 8 kHz amr", o,
                    {"3gp", "mpeg4", "amr_nb", 176, 144, "12/1", "4:3", 8000, 1, "", 14});

    // The XVID tag is set but not checked: the row's tag expectation is empty.
    o = Output("clip.mkv");
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "libmp3lame";
    o.VideoTag = "XVID";
    o.FrameRate = "25";
    AddContainerRow("mkv mpeg4 mp3", o, {"matroska", "mpeg4", "mp3", 320, 240, "25/1", "", 44100, 1, "", 25});

    // No video codec is set: the row expects flv1 for this container.
    o = Output("clip.flv");
    o.AudioCodec = "libmp3lame";
    o.AudioSampleRate = 22050;
    o.FrameRate = "25";
    AddContainerRow("flv with its own video codec", o, {"flv", "flv1", "mp3", 320, 240, "", "", 22050, 1, "", 25});

    // No video codec is set: the row expects h264, scaled to 320x180.
    o = Output("clip.mov");
    o.AudioCodec = "libfaac";
    o.FrameSize = "320*180";
    o.FrameRate = "25";
    AddContainerRow("mov with its own video codec", o, {"mov", "h264", "aac", 320, 180, "25/1", "", 44100, 1, "", 25});

    // No audio codec is set: the row expects mp2.
    o = Output("clip.mpg");
    o.VideoCodec = "mpeg2video";
    o.FrameSize = "352*288";
    o.FrameRate = "25";
    o.VideoBitrate = 600000;
    AddContainerRow("mpg mpeg2 with its own audio codec", o,
                    {"mpeg", "mpeg2video", "mp2", 352, 288, "25/1", "", 44100, 1, "", 25});

    // "23.98" is expected back as 24000/1001, so the 1 s source gives 24 frames.
    o = Output("wide.mp4");
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "libfaac";
    o.FrameAspectRatio = "37:20";
    o.FrameRate = "23.98";
    AddContainerRow("mp4 wide aspect, 23.98 fps", o,
                    {"mp4", "mpeg4", "aac", 320, 240, "24000/1001", "37:20", 44100, 1, "", 24});

    // Only the target and the norm are given: codec, size, rate, sound format and channel count
    // are all expected from the PAL VCD target, stereo included, though the source is mono.
    o = Output("pal.mpg");
    o.TargetType = ttVCD;
    o.NormType = ntPAL;
    AddContainerRow("vcd pal", o, {"mpeg", "mpeg1video", "mp2", 352, 288, "25/1", "", 44100, 2, "", 25});

    // Expects the NTSC DVD's size, rate, ac3 and 48 kHz, but one channel: the mono source keeps
    // its channel count here.
    o = Output("ntsc.mpg");
    o.TargetType = ttDVD;
    o.NormType = ntNTSC;
    AddContainerRow("dvd ntsc", o, {"mpeg", "mpeg2video", "ac3", 720, 480, "30000/1001", "", 48000, 1, "", 30});

    // Norm left to the source: the 25 fps clip must choose PAL (480x576, 25/1) even though the
    // fallback norm is NTSC.
    o = Output("auto.mpg");
    o.TargetType = ttSVCD;
    o.NormType = ntAuto;
    o.NormDefault = ntNTSC;
    AddContainerRow("svcd, norm from the 25 fps source", o,
                    {"mpeg", "mpeg2video", "mp2", 480, 576, "25/1", "", 44100, 1, "", 25});

    // An explicit size and sample rate win over the DVD target's own values.
    o = Output("disc.vob");
    o.TargetType = ttDVD;
    o.NormType = ntPAL;
    o.FrameSize = "352*288";
    o.AudioSampleRate = 44100;
    AddContainerRow("vob dvd pal, options override the target", o,
                    {"mpeg", "mpeg2video", "ac3", 352, 288, "25/1", "", 44100, 1, "", 25});

    // The name has no extension, so the container must come from FileExt alone.
    o = Output("noext");
    o.FileExt = ".avi";
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "libmp3lame";
    AddContainerRow("container from FileExt", o, {"avi", "mpeg4", "mp3", 320, 240, "", "", 44100, 1, "", 25});

    // With DisableVideo set, no video stream may appear although a video codec is named; the frame
    // count is not checked.
    o = Output("novideo.mp4");
    o.VideoCodec = "libx264";
    o.AudioCodec = "libfaac";
    o.DisableVideo = true;
    AddContainerRow("DisableVideo in a video container", o, {"mp4", "", "aac", 0, 0, "", "", 44100, 1, "", -1});
  }

  // Every preset converts the 1 s clip_ and must finish with no error and no warning.
  void convertsVideoPresets() {
    QFETCH(Case, c);
    const ConversionResult r = Convert(clip_, c.out);
    QVERIFY2(r.error.empty(), r.error.c_str());
    QVERIFY(r.finished);
    QVERIFY(!r.stopped);
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    CheckOutput(QString::fromStdString(c.out.FileName), c.expect, 1.0);
  }

  // The fixed values of the disc targets, read back from the bytes of the output: a wrong figure
  // makes a disc that players refuse even though the file plays on a computer.
  void discTargetsWriteTheirFixedValues_data() {
    // The values each disc row expects, read back from the MPEG stream's own bytes; a zero skips
    // that check.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("norm");
    QTest::addColumn<int>("packSize");
    QTest::addColumn<qint64>("muxRate");       // bit/s; 0: the muxer's own, not checked
    QTest::addColumn<qint64>("videoBitRate");  // of the sequence header; 0: not checked
    QTest::addColumn<qint64>("vbvBits");       // 0: not checked
    QTest::addColumn<int>("gop");              // 0: not checked
    QTest::addColumn<bool>("navigation");
    // VCD and SVCD rows expect 2324-byte packs, DVD rows 2048. The GOP length is 15 pictures for
    // PAL and 18 for NTSC, and only the DVD rows expect navigation packs.
    QTest::newRow("vcd pal") << "vcd.mpg" << int(ttVCD) << int(ntPAL) << 2324 << qint64(1411200) << qint64(1150000)
                             << qint64(327680) << 15 << false;
    QTest::newRow("vcd ntsc") << "vcdn.mpg" << int(ttVCD) << int(ntNTSC) << 2324 << qint64(1411200) << qint64(1150000)
                              << qint64(327680) << 18 << false;
    QTest::newRow("svcd pal") << "svcd.mpg" << int(ttSVCD) << int(ntPAL) << 2324 << qint64(0) << qint64(2516000)
                              << qint64(1835008) << 15 << false;
    QTest::newRow("dvd ntsc") << "dvd.mpg" << int(ttDVD) << int(ntNTSC) << 2048 << qint64(10080000) << qint64(9000000)
                              << qint64(1835008) << 18 << true;
    QTest::newRow("dvd pal as .vob") << "dvd.vob" << int(ttDVD) << int(ntPAL) << 2048 << qint64(10080000)
                                     << qint64(9000000) << qint64(1835008) << 15 << true;
    // No target: the extension alone must still pick the DVD muxer, not plain MPEG.
    QTest::newRow(".vob without a target")
        << "plain.vob" << int(ttIgnore) << int(ntPAL) << 2048 << qint64(0) << qint64(0) << qint64(0) << 0 << true;
  }

  void discTargetsWriteTheirFixedValues() {
    QFETCH(QString, name);
    QFETCH(int, target);
    QFETCH(int, norm);
    QFETCH(int, packSize);
    QFETCH(qint64, muxRate);
    QFETCH(qint64, videoBitRate);
    QFETCH(qint64, vbvBits);
    QFETCH(int, gop);
    QFETCH(bool, navigation);
    TOutputOptions out = Output(Path(name));
    out.TargetType = TOptionTargetType(target);
    out.NormType = TOptionNormType(norm);
    // Without a target there is nothing to choose a codec from, so MPEG-2 video is named
    // explicitly.
    if (target == ttIgnore) out.VideoCodec = "mpeg2video";
    const ConversionResult r = Convert(clip_, out);
    // The conversion's error text is printed if it did not finish.
    QVERIFY2(r.finished, r.error.c_str());
    const MpegStreamFacts f = ReadMpegStreamFacts(QString::fromStdString(out.FileName));
    QCOMPARE(f.navigationPacks, navigation);
    QVERIFY(f.read);
    QCOMPARE(f.packSize, packSize);
    // On failure the file's size is shown, which helps spot a tail that is not a whole pack.
    QVERIFY2(f.allPacksAligned, qPrintable(QString::number(f.size)));
    // Each figure is checked only when its row gives one.
    if (muxRate) QCOMPARE(f.muxRate, muxRate);
    if (videoBitRate) QCOMPARE(f.videoBitRate, videoBitRate);
    if (vbvBits) QCOMPARE(f.vbvBufferBits, vbvBits);
    if (gop) QCOMPARE(f.firstGopPictures, gop);
  }

  // Sound-only outputs, from a video input as the audio presets make them.
  void convertsAudioPresets_data() {
    // ext names the output file; codec may be empty to leave the container's default; fileExt,
    // when set, overrides the container chosen from the name.
    QTest::addColumn<Case>("c");
    struct Row {
      const char* name;
      const char* ext;
      const char* codec;
      const char* fileExt;
      Expected e;
    };
    // The ".ra" row is written with the ".rm" FileExt and expects the rm container with ac3. The
    // mp2 row expects 44.1 kHz and a demuxer name containing "mp3".
    const Row rows[] = {
        {"mp3", "mp3", "libmp3lame", "", {"mp3", "", "mp3", 0, 0, "", "", 48000, 2, "", -1}},
        {"wma", "wma", "wmav2", "", {"asf", "", "wmav2", 0, 0, "", "", 48000, 2, "", -1}},
        {"wav", "wav", "", "", {"wav", "", "pcm_s16le", 0, 0, "", "", 48000, 2, "", -1}},
        {"aac", "aac", "libfaac", "", {"aac", "", "aac", 0, 0, "", "", 48000, 2, "", -1}},
        {"m4a", "m4a", "", "", {"mp4", "", "aac", 0, 0, "", "", 48000, 2, "", -1}},
        {"ogg", "ogg", "libvorbis", "", {"ogg", "", "vorbis", 0, 0, "", "", 48000, 2, "", -1}},
        {"ra named, rm extension", "ra", "", ".rm", {"rm", "", "ac3", 0, 0, "", "", 48000, 2, "", -1}},
        {"ac3", "ac3", "ac3", "", {"ac3", "", "ac3", 0, 0, "", "", 48000, 2, "", -1}},
        {"aiff", "aiff", "", "", {"aiff", "", "pcm_s16be", 0, 0, "", "", 48000, 2, "", -1}},
        {"mp2", "mp2", "", "", {"mp3", "", "mp2", 0, 0, "", "", 44100, 2, "", -1}},
        {"flac", "flac", "flac", "", {"flac", "", "flac", 0, 0, "", "", 48000, 2, "", -1}},
        {"amr", "amr", "libopencore_amrnb", "", {"amr", "", "amr_nb", 0, 0, "", "", 8000, 1, "", -1}},
    };
    // Each row becomes sound-only options converted from the video clip, as the audio presets make
    // them.
    for (const Row& row : rows) {
      TOutputOptions o = Output(QString("sound.%1").arg(row.ext));
      o.AudioCodec = row.codec;
      o.FileExt = row.fileExt;
      o.DisableVideo = true;
      // The 8 kHz row, AMR narrowband, gets 7400 bit/s; every other row gets 128000.
      o.AudioBitrate = row.e.sampleRate == 8000 ? 7400 : 128000;
      o.AudioChannels = row.e.channels;
      o.AudioSampleRate = row.e.sampleRate;
      AddContainerRow(row.name, o, row.e);
    }
  }

  // Unlike the video presets, no check is made that the warning is empty.
  void convertsAudioPresets() {
    QFETCH(Case, c);
    const ConversionResult r = Convert(clip_, c.out);
    QVERIFY2(r.error.empty(), r.error.c_str());
    QVERIFY(r.finished);
    CheckOutput(QString::fromStdString(c.out.FileName), c.expect, 1.0);
  }

  // A six-channel 48 kHz sine must come out as 22.05 kHz stereo MP3 of the same length.
  void surroundIsMixedDownAndResampled() {
    const QString surround = Path("surround.wav");
    MakeFixture({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-ac", "6"}, surround);
    TOutputOptions out = Output(Path("surround.mp3"));
    out.AudioCodec = "libmp3lame";
    out.AudioChannels = 2;
    out.AudioSampleRate = 22050;
    const ConversionResult r = Convert(surround, out);
    QVERIFY2(r.finished, r.error.c_str());
    CheckOutput(QString::fromStdString(out.FileName), {"mp3", "", "mp3", 0, 0, "", "", 22050, 2, "", -1}, 1.0);
  }

  // The default volume and 128 are both converted; the second output's peak must be half the
  // first's, within 0.02.
  void volumeScalesTheSound() {
    TOutputOptions same = Output(Path("vol256.wav"));
    TOutputOptions half = Output(Path("vol128.wav"));
    half.AudioVolume = 128;
    QVERIFY(Convert(audioClip_, same).finished);
    QVERIFY(Convert(audioClip_, half).finished);
    const double full = ReadMediaFacts(Path("vol256.wav")).audioPeak;
    const double lower = ReadMediaFacts(Path("vol128.wav")).audioPeak;
    // A full-volume peak above 0.05 keeps the ratio from being taken between two near-silent
    // files.
    QVERIFY(full > 0.05);
    QVERIFY2(qAbs(lower / full - 0.5) < 0.02, qPrintable(QString::number(lower / full)));
  }

  // Inputs that are awkward in their own way; each must convert to a playable MP4.
  void convertsAwkwardInputs_data() {
    // Each row gives the fixture tool's arguments, the fixture's name, which streams the MP4 must
    // keep, and the expected length.
    QTest::addColumn<QStringList>("fixtureArgs");
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<bool>("hasAudio");
    QTest::addColumn<double>("seconds");
    const QString video = "testsrc2=size=320x240:rate=25:duration=1";
    const QString sound = "sine=frequency=440:sample_rate=44100:duration=1";
    // No time offset is given for this row; the start it is named for comes from the fixture tool.
    QTest::newRow("mpeg-ts starting at 1.4 s")
        << QStringList{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-c:v", "mpeg2video", "-c:a", "mp2"}
        << "start.ts" << true << true << 1.0;
    // clang-format off
    QTest::newRow("mpeg-ts starting at 10 hours") << QStringList{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                                                                 sound, "-c:v", "mpeg2video", "-c:a", "mp2",
                                                                 "-output_ts_offset", "36000"}
                                                  << "hours.ts" << true << true << 1.0;
    // clang-format on
    QTest::newRow("no audio") << QStringList{"-f", "lavfi", "-i", video, "-c:v", "mpeg4"} << "silent.avi" << true
                              << false << 1.0;
    // A sound-only WAVE input: the MP4 output must hold no video.
    QTest::newRow("no video") << QStringList{"-f", "lavfi", "-i", sound} << "sound.wav" << false << true << 1.0;
    // clang-format off
    QTest::newRow("cover art in an audio file") << QStringList{"-f", "lavfi", "-i", sound, "-f", "lavfi", "-i",
                                                               "testsrc2=size=64x64:duration=0.04", "-map", "0",
                                                               "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
                                                               "-disposition:v", "attached_pic", "-frames:v", "1"}
                                                << "cover.mp3" << false << true << 1.0;
    // clang-format on
    QTest::newRow("odd frame size") << QStringList{"-f",   "lavfi", "-i", "testsrc2=size=321x241:rate=25:duration=1",
                                                   "-c:v", "ffv1"}
                                    << "odd.mkv" << true << false << 1.0;
    // The select keeps a frame when n mod 3 is 0 or n is below 10: of 30 frames that is 0 to 9 and
    // then 12, 15, up to 27, 16 frames at uneven gaps, which must come out as 25 frames at the
    // output's 25 fps.
    QTest::newRow("variable frame rate") << QStringList{"-f",        "lavfi",
                                                        "-i",        "testsrc2=size=320x240:rate=30:duration=1",
                                                        "-vf",       "select='not(mod(n\\,3))+lt(n\\,10)'",
                                                        "-fps_mode", "vfr",
                                                        "-c:v",      "mpeg4"}
                                         << "vfr.mkv" << true << false << 1.0;
  }

  // Every row converts to H.264 and AAC in MP4 at 25 fps, so one second of video must give 25
  // frames, whatever the source's rate.
  void convertsAwkwardInputs() {
    QFETCH(QStringList, fixtureArgs);
    QFETCH(QString, fixtureName);
    QFETCH(bool, hasVideo);
    QFETCH(bool, hasAudio);
    QFETCH(double, seconds);
    MakeFixture(fixtureArgs, Path(fixtureName));
    TOutputOptions out = Output(Path(fixtureName + ".mp4"));
    out.VideoCodec = "libx264";
    out.VideoPreset = "libx264-default";
    out.AudioCodec = "libfaac";
    out.FrameRate = "25";
    ConversionProgress progress;
    const ConversionResult r = Convert(Path(fixtureName), out, &progress);
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(QString::fromStdString(out.FileName));
    QCOMPARE(!f.videoCodec.isEmpty(), hasVideo);
    QCOMPARE(!f.audioCodec.isEmpty(), hasAudio);
    if (hasVideo) {
      // Even width and height are demanded, which the 321x241 row tests.
      QVERIFY(f.width % 2 == 0 && f.height % 2 == 0);
      QVERIFY2(qAbs(f.videoFrames - 25) <= 1, qPrintable(QString::number(f.videoFrames)));
    }
    QVERIFY2(qAbs(f.duration - seconds) < 0.2, qPrintable(QString::number(f.duration)));
    // Progress counts from the input's own start, so it ends near 100 %, not past it.
    QVERIFY(progress.TotalDuration.load() > 0);
    // For a one-second input, the current position must end between 0.9 and 1.15 of the total,
    // including for the input that starts ten hours in.
    const double ratio = double(progress.CurrentDuration.load()) / double(progress.TotalDuration.load());
    QVERIFY2(ratio > 0.9 && ratio < 1.15, qPrintable(QString::number(ratio)));
  }

  // Pictures are read by demuxers that open their file again by name; each converts to a video
  // of its pictures, or is refused with the reason when the output wants what it lacks.
  void picturesConvertOrAreRefusedWithAReason_data() {
    // frames is the least number of pictures the output must hold, or -1 when the conversion must
    // be refused.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("frames");  // -1: refused
    QTest::newRow("jpeg to mp4") << "folder.jpg"
                                 << "folder.mp4" << 1;
    QTest::newRow("png to avi") << "cover.png"
                                << "cover.avi" << 1;
    QTest::newRow("tga to wmv") << "back.tga"
                                << "back.wmv" << 1;
    QTest::newRow("gif of three pictures to mp4") << "anim.gif"
                                                  << "anim.mp4" << 3;
    // Beside a picture that the name would number as the first of a series.
    QTest::newRow("jpeg whose name holds %d") << "shot%d.jpg"
                                              << "shot.mp4" << 1;
    QTest::newRow("png whose name holds %03d") << "50%03d off.png"
                                               << "off.avi" << 1;
    QTest::newRow("jpeg to a sound format") << "folder.jpg"
                                            << "folder.mp3" << -1;
  }

  void picturesConvertOrAreRefusedWithAReason() {
    QFETCH(QString, picture);
    QFETCH(QString, output);
    QFETCH(int, frames);
    // The same picture serves more than one row (folder.jpg twice), so it is made only once.
    if (!QFile::exists(Path(picture))) {
      // The fixture tool itself would number a name holding "%": it writes a plain name first.
      const QString made = picture.contains('%') ? "made." + picture.section('.', -1) : picture;
      MakeFixture(
          {"-f", "lavfi", "-i", "testsrc2=size=426x240:rate=10", "-frames:v", picture.endsWith(".gif") ? "3" : "1"},
          Path(made));
      if (made != picture) {
        QVERIFY(QFile::rename(Path(made), Path(picture)));
        // A different 64x64 picture is put at the name the pattern numbers first ("shot%d.jpg"
        // with 1 gives "shot1.jpg", "50%03d off.png" gives "50001 off.png"). Had that file been
        // read instead, the width checked below would be 64, not 426.
        const QString numbered = picture.startsWith("shot") ? "shot1.jpg" : "50001 off.png";
        MakeFixture({"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=10", "-frames:v", "1"}, Path(numbered));
      }
    }
    TOutputOptions out = Output(Path(output));
    // The comma sets both the encoder and its preset under one if.
    if (output.endsWith(".mp4")) out.VideoCodec = "libx264", out.VideoPreset = "libx264-default";
    if (output.endsWith(".avi")) out.VideoCodec = "mpeg4";
    if (output.endsWith(".wmv")) out.VideoCodec = "wmv2";
    if (output.endsWith(".mp3")) out.AudioCodec = "libmp3lame";
    const ConversionResult r = Convert(Path(picture), out);
    // A picture converted to a sound-only output must fail, with "holds no audio" in the error and
    // no output file left behind.
    if (frames < 0) {
      QVERIFY(!r.finished);
      QVERIFY2(QString::fromStdString(r.error).contains("holds no audio"), r.error.c_str());
      QVERIFY(!QFile::exists(Path(output)));
      return;
    }
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(Path(output));
    QCOMPARE(f.width, 426);
    QCOMPARE(f.height, 240);
    // At least as many frames as the input has pictures; more are accepted.
    QVERIFY2(f.videoFrames >= frames, qPrintable(QString::number(f.videoFrames)));
  }

  // One picture in the middle is garbage: the decoder refuses it, the rest converts.
  void skipsACorruptPacket() {
    const QString avi = Path("damaged.avi");
    MakeFixture({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mjpeg"}, avi);
    QFile f(avi);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray data = f.readAll();
    // The JPEG start-of-image marker, which opens every MJPEG picture.
    const QByteArray startOfImage("\xFF\xD8\xFF", 3);
    int from = -1;
    // Starting from -1, the loop finds the 25th marker, which is the picture at 1 s of the 25 fps
    // clip, counting from zero.
    for (int i = 0; i < 25; ++i) {
      from = data.indexOf(startOfImage, from + 1);
      QVERIFY(from > 0);
    }
    const int to = data.indexOf(startOfImage, from + 1) - 16;  // stop before the next chunk's header
    QVERIFY(to > from);
    // The bytes are replaced with the same number of 'Z's, so every later offset, the AVI index's
    // included, stays right.
    data.replace(from, to - from, QByteArray(to - from, 'Z'));
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(data), qint64(data.size()));
    f.close();
    TOutputOptions out = Output(Path("repaired.avi"));
    out.VideoCodec = "mpeg4";
    const ConversionResult r = Convert(avi, out);
    QVERIFY2(r.finished, r.error.c_str());
    const MediaFacts facts = ReadMediaFacts(Path("repaired.avi"));
    // Two seconds at 25 fps give 50 frames; at least 48 lets the damaged one, and one beside it,
    // be lost.
    QVERIFY2(facts.videoFrames >= 48, qPrintable(QString::number(facts.videoFrames)));
  }

  // Files joined from pieces whose clocks start again (camcorder clips, DVD titles) or skip
  // ahead (recordings): the pieces follow one another in the output, as long as they are
  // together, neither refused by the muxer nor padded out to the jump.
  void joinedPiecesFollowOneAnother_data() {
    // The joined file has the same container as its pieces, taken from this extension.
    QTest::addColumn<QString>("pieceFormat");   // the extension of both pieces and the joined file
    QTest::addColumn<QString>("secondOffset");  // seconds the second piece's clock starts at
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("hasVideo");
    QTest::newRow("mpeg-ts, clock starts again, to mp4") << "ts"
                                                         << "0"
                                                         << "restart.mp4" << true;
    QTest::newRow("mpeg-ts, clock starts again, sound to wav") << "ts"
                                                               << "0"
                                                               << "restart.wav" << false;
    QTest::newRow("mpeg-ts, clock skips an hour, to avi") << "ts"
                                                          << "3600"
                                                          << "skip.avi" << true;
    QTest::newRow("mpeg program streams, to mp4") << "mpg"
                                                  << "0"
                                                  << "titles.mp4" << true;
  }

  void joinedPiecesFollowOneAnother() {
    QFETCH(QString, pieceFormat);
    QFETCH(QString, secondOffset);
    QFETCH(QString, output);
    QFETCH(bool, hasVideo);
    QList<QStringList> pieces;
    // The first piece always starts at 0; the second at the row's offset, so "0" makes the clock
    // start again.
    for (const QString& offset : {QString("0"), secondOffset}) {
      // clang-format off
      pieces << QStringList{"-f", "lavfi", "-i", "testsrc2=size=426x240:rate=25:duration=2", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "mpeg2video", "-c:a", "mp2",
                            "-output_ts_offset", offset};
      // clang-format on
    }
    // The name carries the offset and the format, for example "joined3600.ts", so rows with
    // different pieces never share a file.
    const QString input = Path(QString("joined%1.%2").arg(secondOffset, pieceFormat));
    MakeJoinedFixture(pieces, input);

    TOutputOptions out = Output(Path(output));
    // The WAVE output sets no codec and is sound only; the comma sets all three options under one
    // if.
    if (output.endsWith(".mp4"))
      out.VideoCodec = "libx264", out.VideoPreset = "libx264-default", out.AudioCodec = "libfaac";
    if (output.endsWith(".avi")) out.VideoCodec = "mpeg4", out.AudioCodec = "libmp3lame";
    out.FrameRate = "25";
    const ConversionResult r = Convert(input, out);
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts facts = ReadMediaFacts(Path(output));
    // Two 2 s pieces must give 4 s, and at 25 fps 100 frames, within two; a clock that started
    // again or jumped ahead must neither stack the pieces nor leave the gap in.
    QVERIFY2(qAbs(facts.duration - 4.0) < 0.2, qPrintable(QString::number(facts.duration)));
    // Every row's output keeps the sound.
    QCOMPARE(!facts.audioCodec.isEmpty(), true);
    QCOMPARE(!facts.videoCodec.isEmpty(), hasVideo);
    if (hasVideo) QVERIFY2(qAbs(facts.videoFrames - 100) <= 2, qPrintable(QString::number(facts.videoFrames)));
  }

  // A recording whose sound changes format midway (48 kHz mono, then 44.1 kHz stereo, as a
  // broadcast switches programmes): every encoder gets the format it was opened with, encoders
  // of fixed-size frames get no short frame before the end, and the little overlap of the two
  // pieces' times does not make the muxer refuse the output.
  void soundFormatChangeMidway_data() {
    // audioCodec is empty where the container's own choice is wanted.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");  // the output's: the first piece's unless the output sets one
    QTest::addColumn<int>("channels");
    QTest::newRow("wma, fixed-size frames") << "switch.wma"
                                            << "wmav2" << 48000 << 1;
    QTest::newRow("ac3, fixed-size frames") << "switch.ac3"
                                            << "ac3" << 48000 << 1;
    QTest::newRow("wav keeps the first format") << "switch.wav"
                                                << "" << 48000 << 1;
    QTest::newRow("mp4 with picture") << "switch.mp4"
                                      << "libfaac" << 48000 << 1;
  }

  void soundFormatChangeMidway() {
    QFETCH(QString, output);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    const QString input = Path("switch.ts");
    // One joined recording, made on the first row's run, serves every row.
    if (!QFile::exists(input)) {
      QList<QStringList> pieces;
      // Each entry gives the sine source, the channel count passed to -ac, and the piece's time
      // offset: 48 kHz mono starting at 1 s, then 44.1 kHz stereo starting at 2 s.
      for (const QStringList& sound : {QStringList{"sine=frequency=440:sample_rate=48000:duration=2", "1", "0"},
                                       QStringList{"sine=frequency=880:sample_rate=44100:duration=2", "2", "2"}}) {
        // clang-format off
        pieces << QStringList{"-f", "lavfi", "-i", "testsrc2=size=426x240:rate=25:duration=2", "-f", "lavfi", "-i",
                              sound[0], "-c:v", "mpeg2video", "-c:a", "mp2", "-ac", sound[1], "-output_ts_offset",
                              sound[2]};
        // clang-format on
      }
      MakeJoinedFixture(pieces, input);
    }
    TOutputOptions out = Output(Path(output));
    // An empty name leaves the codec to the container.
    out.AudioCodec = audioCodec.toStdString();
    if (output.endsWith(".mp4")) out.VideoCodec = "libx264", out.VideoPreset = "libx264-default", out.FrameRate = "25";
    const ConversionResult r = Convert(input, out);
    QVERIFY2(r.finished, r.error.c_str());
    const MediaFacts facts = ReadMediaFacts(Path(output));
    // The output keeps the first piece's 48 kHz mono in every row.
    QCOMPARE(facts.sampleRate, sampleRate);
    QCOMPARE(facts.channels, channels);
    // Sound handed over in another format than the encoder's plays too fast and too short.
    QVERIFY2(qAbs(facts.duration - 4.0) < 0.1, qPrintable(QString::number(facts.duration)));
  }

  // mention is text the warning must contain; an empty one is found in any text, so it checks
  // nothing.
  void truncatedInputEndsWithAMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("soundOnly");
    QTest::addColumn<QString>("mention");  // in the warning; empty: not checked
    QTest::newRow("mp4, index at the end") << "cut.mp4" << QStringList{} << false << "";
    QTest::newRow("mp4, index at the front") << "cutfast.mp4" << QStringList{"-movflags", "+faststart"} << false << "";
    QTest::newRow("avi") << "cut.avi" << QStringList{"-c:v", "mpeg4", "-c:a", "mp2"} << false << "";
    QTest::newRow("matroska") << "cut.mkv" << QStringList{"-c:v", "mpeg4", "-c:a", "aac"} << false << "";
    QTest::newRow("flv") << "cut.flv" << QStringList{"-c:a", "libmp3lame"} << false << "";
    // The AVI demuxer shortens the stated lengths of a cut file to what is there; its header
    // still tells the whole length.
    QTest::newRow("avi, only the sound converted")
        << "cutsound.avi" << QStringList{"-c:v", "mpeg4", "-c:a", "mp2"} << true << "";
    // The WAVE demuxer guesses a cut file's length from its size; the header states the whole.
    QTest::newRow("wav, eight channels") << "cut.wav" << QStringList{"-ac", "8"} << true << "3.0 s of 6.0 s";
  }

  void truncatedInputEndsWithAMessage() {
    QFETCH(QString, name);
    QFETCH(QStringList, extra);
    QFETCH(bool, soundOnly);
    QFETCH(QString, mention);
    const QString input = Path(name);
    // A 6 s clip with sound, in the container and codecs the row gives, later cut to half its
    // size.
    MakeFixture(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
                            "sine=sample_rate=44100:duration=6"} +
                    extra,
                input);
    QFile f(input);
    // Cutting the file in half keeps the start and drops the rest, an index written at the end
    // with it.
    QVERIFY(f.resize(f.size() / 2));
    // Sound-only rows convert to MP3; the others to AVI with MPEG-4 video, both with MP3 sound.
    TOutputOptions out = Output(Path(name + (soundOnly ? ".mp3" : ".avi")));
    if (!soundOnly) out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    const ConversionResult r = Convert(input, out);
    // Only an MP4 whose index went with its second half cannot be read at all.
    if (name != "cut.mp4") QVERIFY2(r.finished, r.error.c_str());
    // A conversion that finishes must warn, naming the input; one that fails must name the input
    // in its error and leave no output file.
    if (r.finished) {
      // What could be read is kept, and the user is told that the input ended early.
      QVERIFY2(QString::fromStdString(r.warning).contains(input), r.warning.c_str());
      // The WAVE row must state how much of the length was read: "3.0 s of 6.0 s" for a file cut
      // to half of its 6 s.
      QVERIFY2(QString::fromStdString(r.warning).contains(mention), r.warning.c_str());
      QVERIFY(ReadMediaFacts(QString::fromStdString(out.FileName)).opened);
    } else {
      QVERIFY(!r.error.empty());
      QVERIFY2(QString::fromStdString(r.error).contains(input), r.error.c_str());
      QVERIFY(!QFile::exists(QString::fromStdString(out.FileName)));
    }
  }

  // Streams of different lengths in one file: converting only the shorter one reads all of it,
  // and that is no cut-short input.
  void shorterStreamConvertedAloneIsComplete_data() {
    // Each row gives the lengths of the picture and the sound in the input and which stream is
    // converted.
    QTest::addColumn<double>("videoSeconds");
    QTest::addColumn<double>("audioSeconds");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("sound shorter than picture, to mp3") << 3.0 << 1.0 << "shortsound.mp4"
                                                        << "shortsound.mp3";
    QTest::newRow("picture shorter than sound, video only") << 1.0 << 3.0 << "shortpicture.mp4"
                                                            << "shortpicture.avi";
    // Matroska states the tracks' lengths only as tags.
    QTest::newRow("matroska, sound shorter than picture") << 3.0 << 1.0 << "shortsound.mkv"
                                                          << "shortsoundmkv.mp3";
  }

  void shorterStreamConvertedAloneIsComplete() {
    QFETCH(double, videoSeconds);
    QFETCH(double, audioSeconds);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // The two streams are made with different lengths in one file, the picture as MPEG-4.
    MakeFixture({"-f", "lavfi", "-i", QString("testsrc2=size=160x120:rate=25:duration=%1").arg(videoSeconds), "-f",
                 "lavfi", "-i", QString("sine=sample_rate=44100:duration=%1").arg(audioSeconds), "-c:v", "mpeg4"},
                Path(input));
    TOutputOptions out = Output(Path(output));
    // An MP3 output takes only the sound; any other output has its sound turned off and takes only
    // the picture.
    if (output.endsWith(".mp3")) {
      out.AudioCodec = "libmp3lame";
    } else {
      out.VideoCodec = "mpeg4";
      out.DisableAudio = true;
    }
    const ConversionResult r = Convert(Path(input), out);
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    // The output must be as long as the stream it took, not as the longer one.
    const double seconds = output.endsWith(".mp3") ? audioSeconds : videoSeconds;
    QVERIFY2(qAbs(ReadMediaFacts(QString::fromStdString(out.FileName)).duration - seconds) < 0.2, qPrintable(output));
  }

  // Complete files whose lengths are stated in ways that once read as cut short: AVI index
  // entries of dropped frames, and an Ogg sound stream that ends before the picture and states
  // no length of its own.
  void completeInputsAreNotCutShort_data() {
    QTest::addColumn<QStringList>("fixtureArgs");
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("seconds");  // of the output
    // The select keeps frames whose index mod 25 is below 5, five of every 25, so 8 s of 200
    // frames keeps 40, yet the file still lasts 8 s.
    const QStringList dropped{"-f",   "lavfi",
                              "-i",   "testsrc2=size=426x240:rate=25:duration=8",
                              "-f",   "lavfi",
                              "-i",   "sine=sample_rate=44100:duration=8",
                              "-vf",  "select='lt(mod(n\\,25)\\,5)'",
                              "-c:v", "mpeg4",
                              "-c:a", "libmp3lame"};
    // Both the video output and the sound output must keep the whole 8 s with no warning.
    QTest::newRow("avi with dropped frames, to video") << dropped << "dropped.avi"
                                                       << "dropped.mp4" << 8.0;
    QTest::newRow("avi with dropped frames, to sound") << dropped << "dropped.avi"
                                                       << "dropped.mp3" << 8.0;
    // A 10 s Theora picture with a 4 s Vorbis sound.
    const QStringList ogg{"-f",   "lavfi",     "-i",   "testsrc2=size=320x240:rate=25:duration=10",
                          "-f",   "lavfi",     "-i",   "sine=sample_rate=44100:duration=4",
                          "-c:v", "libtheora", "-q:v", "7",
                          "-c:a", "libvorbis"};
    // The sound output lasts 4 s and the video output 10 s, the length of the stream each one
    // takes.
    QTest::newRow("ogg, sound ends first, to sound") << ogg << "early.ogg"
                                                     << "early.mp3" << 4.0;
    QTest::newRow("ogg, sound ends first, to video") << ogg << "early.ogg"
                                                     << "early.avi" << 10.0;
    // A voice recording's first words and the speech 15 s later in one Ogg page: the page
    // times them all from its end, FFmpeg reads the length from the file's granules.
    const QStringList voice{"-f",  "lavfi",   "-i", "sine=frequency=330:sample_rate=48000:duration=2.2",
                            "-af", "asetnsamples=n=960,asetpts=PTS+gte(T\\,0.2)*15/TB",
                            "-c:a", "libopus", "-frame_duration", "60"};
    // 2.2 s of sound is expected, though the times within the file jump by 15 s.
    QTest::newRow("ogg voice, a silence within a page") << voice << "voice.ogg"
                                                       << "voice.mp3" << 2.2;
  }

  void completeInputsAreNotCutShort() {
    QFETCH(QStringList, fixtureArgs);
    QFETCH(QString, fixtureName);
    QFETCH(QString, output);
    QFETCH(double, seconds);
    // Fixtures shared by two rows are made only on the first.
    if (!QFile::exists(Path(fixtureName))) MakeFixture(fixtureArgs, Path(fixtureName));
    TOutputOptions out = Output(Path(output));
    out.AudioCodec = "libmp3lame";
    // The video outputs get MPEG-4; every output gets MP3 sound.
    if (output.endsWith(".mp4") || output.endsWith(".avi")) out.VideoCodec = "mpeg4";
    const ConversionResult r = Convert(Path(fixtureName), out);
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(Path(output));
    // A 0.3 s tolerance, wider than elsewhere, for the variable-rate and Ogg inputs.
    QVERIFY2(qAbs(f.duration - seconds) < 0.3, qPrintable(QString::number(f.duration)));
  }

  // This program's own AVI of a source with gaps between its frames holds index entries of
  // dropped frames; read back, it is complete.
  void ownAviOutputReadBackIsComplete() {
    // Every third frame of 6 s at 30 fps with variable timing: 60 frames with gaps between them,
    // converted to an AVI at a fixed 30 fps.
    MakeFixture({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=6", "-f", "lavfi", "-i",
                 "sine=sample_rate=44100:duration=6", "-vf", "select='not(mod(n\\,3))'", "-fps_mode", "vfr", "-c:v",
                 "mpeg4", "-c:a", "aac"},
                Path("gaps.mkv"));
    TOutputOptions avi = Output(Path("own.avi"));
    avi.VideoCodec = "mpeg4";
    avi.AudioCodec = "libmp3lame";
    avi.FrameRate = "30";
    ConversionResult r = Convert(Path("gaps.mkv"), avi);
    // The AVI must first be written without an error or a warning.
    QVERIFY2(r.finished && r.warning.empty(), (r.error + r.warning).c_str());
    // The AVI is read back into both a video output and a sound output, and each must last 6 s
    // with no warning.
    for (const QString& name : {QString("own-again.mp4"), QString("own-again.mp3")}) {
      TOutputOptions out = Output(Path(name));
      out.AudioCodec = "libmp3lame";
      if (name.endsWith(".mp4")) out.VideoCodec = "mpeg4";
      r = Convert(Path("own.avi"), out);
      QVERIFY2(r.finished, r.error.c_str());
      QVERIFY2(r.warning.empty(), r.warning.c_str());
      QVERIFY2(qAbs(ReadMediaFacts(Path(name)).duration - 6.0) < 0.3, qPrintable(name));
    }
  }

  // A picture header declaring 16000x16000 with too little behind it decodes to nothing; a file
  // with no picture where one was to be converted is an error, not an empty success. Encoders
  // that cannot take the size refuse it first, with their reason. A picture whose compressed data
  // is broken tells the decoder's words, though the decoder is let go once the input is read out.
  void nothingDecodedIsAnError_data() {
    // reason is text the error must contain: either the decoder's or encoder's own words, or
    // "nothing of it was written".
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("broken png to mp4, one thread") << "broken.png"
                                                   << "broken-png.mp4"
                                                   << "libx264"
                                                   << "(inflate returned error";
    QTest::newRow("y4m to mp4") << "huge.y4m"
                                << "huge-y4m.mp4"
                                << "libx264"
                                << "nothing of it was written";
    QTest::newRow("y4m to mpeg-2") << "huge.y4m"
                                   << "huge-y4m.mpg"
                                   << "mpeg2video"
                                   << "nothing of it was written";
    QTest::newRow("y4m to mpeg-1") << "huge.y4m"
                                   << "huge-y4m1.mpg"
                                   << "mpeg1video"
                                   << "does not support resolutions";
    QTest::newRow("png to mp4") << "huge.png"
                                << "huge-png.mp4"
                                << "libx264"
                                << "nothing of it was written";
    QTest::newRow("png to avi") << "huge.png"
                                << "huge-png.avi"
                                << "mpeg4"
                                << "dimensions too large";
  }

  void nothingDecodedIsAnError() {
    QFETCH(QString, fixture);
    QFETCH(QString, output);
    QFETCH(QString, encoder);
    QFETCH(QString, reason);
    const QString input = Path(fixture);
    if (fixture.endsWith(".y4m")) {
      QFile f(input);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The header declares 16000x16000 in 4:2:0, 1.5 bytes a pixel, so one frame would need
      // 384,000,000 bytes; only 64 KiB follow it.
      f.write("YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n");
      f.write(QByteArray(64 * 1024, '\x80'));
    } else {
      MakeFixture({"-f", "lavfi", "-i", "testsrc2=size=64x64", "-frames:v", "1"}, input);
      QFile f(input);
      QVERIFY(f.open(QIODevice::ReadWrite));
      QByteArray png = f.readAll();
      // The 8-byte PNG signature and the 4-byte length of the first chunk come first, so its type
      // sits at 12 and its data, width and height, at 16 and 20.
      QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
      if (fixture.startsWith("broken")) {
        // The image data past its zlib header overwritten; PNG's checksums go unchecked.
        const qsizetype idat = png.indexOf("IDAT");
        QVERIFY(idat > 4);
        // A chunk's length is the big-endian word just before its type.
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + idat - 4);
        // The data is overwritten from after the 4-byte type and the 2-byte zlib header to the end
        // of the chunk, so the stream opens but cannot be inflated.
        for (qsizetype at = idat + 4 + 2; at < idat + 4 + length; ++at) png[at] = '\xff';
      } else {
        for (int at : {16, 20}) {  // width and height, big-endian
          png[at] = 0;
          png[at + 1] = 0;
          // 16000 written big-endian into the low two bytes; the high two were cleared just
          // before.
          png[at + 2] = char(16000 >> 8);
          png[at + 3] = char(16000 & 0xFF);
        }
        // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored
        // right after them at 29, high byte first.
        const quint32 crc = Crc32(png.mid(12, 17));
        for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
      }
      QVERIFY(f.seek(0));
      QCOMPARE(f.write(png), qint64(png.size()));
    }
    TAVProbe probe;
    // The damaged file must still be recognised, so that the failure comes from decoding or
    // encoding, not from opening.
    QVERIFY2(probe.LoadFile(input.toStdString(), ""), probe.LastErrMsg.c_str());
    TOutputOptions out = Output(Path(output));
    out.VideoCodec = encoder.toStdString();
    if (encoder == "libx264") out.VideoPreset = "libx264-default";
    // Frame threads decode on threads of their own, whose lines the task does not see.
    ConversionControl control;
    if (fixture.startsWith("broken")) control.maxCodecThreads = 1;
    const ConversionResult r = Convert(input, out, nullptr, control);
    // A failure, not a stop, and no output left behind.
    QVERIFY(!r.finished);
    QVERIFY(!r.stopped);
    const QString error = QString::fromStdString(r.error);
    // The error names the input, the stream, "(video)", and the row's reason.
    QVERIFY2(error.contains(input) && error.contains("(video)") && error.contains(reason), qPrintable(error));
    // The bare text of an error code must not stand in for the reason.
    QVERIFY2(!error.contains("Invalid argument"), qPrintable(error));
    QVERIFY(!QFile::exists(Path(output)));
  }

  // A file that declares a stream but holds nothing for it (a recorder that never got any sound,
  // or any picture) keeps the other stream in every output that takes it, complete and without
  // an "ended early" warning. Where the empty stream is all the output would hold, nothing is
  // written: that stays an error.
  void streamWithoutPacketsLeavesTheOthers_data() {
    // A fixture beginning "nosound" has a sound stream with no packets; "nopicture" has an empty
    // picture stream.
    QTest::addColumn<QString>("fixture");  // "nosound.*" or "nopicture.*"
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("videoEncoder");  // empty: a sound-only output
    QTest::addColumn<QString>("audioEncoder");
    QTest::addColumn<bool>("converts");
    // Only a sound-only output of a file whose sound is empty is expected to fail; the other rows
    // convert.
    QTest::newRow("no sound, avi to wmv") << "nosound.avi"
                                          << "nosound-avi.wmv"
                                          << "wmv2"
                                          << "wmav2" << true;
    QTest::newRow("no sound, avi to mp4") << "nosound.avi"
                                          << "nosound-avi.mp4"
                                          << "libx264"
                                          << "libfaac" << true;
    QTest::newRow("no sound, avi to mp3") << "nosound.avi"
                                          << "nosound-avi.mp3"
                                          << ""
                                          << "libmp3lame" << false;
    QTest::newRow("no sound, mkv to avi") << "nosound.mkv"
                                          << "nosound-mkv.avi"
                                          << "mpeg4"
                                          << "libmp3lame" << true;
    QTest::newRow("no sound, mkv to mp3") << "nosound.mkv"
                                          << "nosound-mkv.mp3"
                                          << ""
                                          << "libmp3lame" << false;
    QTest::newRow("no sound, fragmented mp4 to mkv") << "nosound.mp4"
                                                     << "nosound-mp4.mkv"
                                                     << "mpeg4"
                                                     << "libmp3lame" << true;
    QTest::newRow("no sound, fragmented mp4 to mp4") << "nosound.mp4"
                                                     << "nosound-mp4.mp4"
                                                     << "libx264"
                                                     << "libfaac" << true;
    QTest::newRow("no picture, avi to avi") << "nopicture.avi"
                                            << "nopicture-avi.avi"
                                            << "mpeg4"
                                            << "libmp3lame" << true;
    QTest::newRow("no picture, mkv to mp4") << "nopicture.mkv"
                                            << "nopicture-mkv.mp4"
                                            << "libx264"
                                            << "libfaac" << true;
    QTest::newRow("no picture, mkv to wmv") << "nopicture.mkv"
                                            << "nopicture-mkv.wmv"
                                            << "wmv2"
                                            << "wmav2" << true;
    QTest::newRow("no picture, mkv to mp3") << "nopicture.mkv"
                                            << "nopicture-mkv.mp3"
                                            << ""
                                            << "libmp3lame" << true;
  }

  void streamWithoutPacketsLeavesTheOthers() {
    QFETCH(QString, fixture);
    QFETCH(QString, output);
    QFETCH(QString, videoEncoder);
    QFETCH(QString, audioEncoder);
    QFETCH(bool, converts);
    const bool emptySound = fixture.startsWith("nosound");
    const QString input = Path(fixture);
    // Each fixture is made on the first row that needs it, 2 s long.
    if (!QFile::exists(input)) {
      QString error;
      QVERIFY2(testsupport::MakeClipWithEmptyStream(input, 2.0, emptySound, &error), qPrintable(error));
    }
    TOutputOptions out = Output(Path(output));
    out.VideoCodec = videoEncoder.toStdString();
    if (videoEncoder == "libx264") out.VideoPreset = "libx264-default";
    out.AudioCodec = audioEncoder.toStdString();
    const ConversionResult r = Convert(input, out);
    // The refused rows must name the input and "(audio)", say nothing was written, and leave no
    // file.
    if (!converts) {
      QVERIFY(!r.finished);
      const QString error = QString::fromStdString(r.error);
      QVERIFY2(error.contains(input) && error.contains("(audio)") && error.contains("nothing of it was written"),
               qPrintable(error));
      QVERIFY(!QFile::exists(Path(output)));
      return;
    }
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(Path(output));
    QVERIFY2(f.opened, qPrintable(output));
    // With the sound empty, the picture must be whole: 2 s at 25 fps is 50 frames, within one.
    // With the picture empty, only the 44.1 kHz sound remains and no video frames.
    if (emptySound) {
      QVERIFY(!f.videoCodec.isEmpty());
      QCOMPARE(f.width, 320);
      QCOMPARE(f.height, 240);
      QVERIFY2(qAbs(f.videoFrames - 50) <= 1, qPrintable(QString::number(f.videoFrames)));
    } else {
      QVERIFY(!f.audioCodec.isEmpty());
      QCOMPARE(f.sampleRate, 44100);
      QCOMPARE(f.videoFrames, 0);
    }
    // Either way the output must last the input's 2 s.
    QVERIFY2(qAbs(f.duration - 2.0) < 0.2, qPrintable(QString::number(f.duration)));
  }

  // A damaged program stream with one picture stamped hours ahead of its neighbours and of the
  // stream's length: that time is dropped, and the output is as long as the input instead of
  // hours of the picture repeated.
  void brokenTimeHoursAheadIsDropped_data() {
    // 0 leaves the number of threads to the task.
    QTest::addColumn<int>("maxThreads");  // 1: every stage on the converting thread
    QTest::addColumn<QString>("output");
    QTest::newRow("one thread, to mp4") << 1 << "broken1.mp4";
    QTest::newRow("stage threads, to mp4") << 0 << "broken0.mp4";
    QTest::newRow("stage threads, to avi") << 0 << "broken0.avi";  // its encoder refuses the jump outright
  }

  void brokenTimeHoursAheadIsDropped() {
    QFETCH(int, maxThreads);
    QFETCH(QString, output);
    const QString input = Path("damaged.mpg");
    if (!QFile::exists(input)) {
      MakeFixture({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
                   "sine=sample_rate=48000:duration=6", "-c:v", "mpeg2video", "-c:a", "mp2"},
                  input);
      // One picture's presentation time is rewritten to lie far past the 6 s stream, the damage
      // this test is about; done once, while the file is made.
      QVERIFY(mpegpatch::SetVideoPresentationTime(input.toStdString(), 10, 9834.97));
    }
    TOutputOptions out = Output(Path(output));
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    ConversionProgress progress;
    ConversionControl control;
    control.maxCodecThreads = maxThreads;
    // The output's size is measured against the input's.
    const qint64 inputSize = QFileInfo(input).size();
    // Should the output run away, it is stopped before it fills the disk.
    control.stopRequested = [&] { return progress.CurrentSize.load() > 20 * inputSize; };
    const ConversionResult r = Convert(input, out, &progress, control);
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(Path(output));
    // 6 s at 25 fps: 150 frames within three, and 6 s within 0.3 s.
    QVERIFY2(qAbs(f.duration - 6.0) < 0.3, qPrintable(QString::number(f.duration)));
    QVERIFY2(qAbs(f.videoFrames - 150) <= 3, qPrintable(QString::number(f.videoFrames)));
    // The output must stay under three times the input's size, with the size shown on failure.
    QVERIFY2(QFileInfo(Path(output)).size() < 3 * inputSize,
             qPrintable(QString::number(QFileInfo(Path(output)).size())));
  }

  // A picture that really pauses for an hour (the file's length says so) is filled with repeats
  // for as long as the task runs: its figures move while it fills, and a stop ends it at once,
  // keeping what was written, whichever thread does the filling.
  void longGapFillsUntilAStop_data() {
    QTest::addColumn<int>("maxThreads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("stage threads") << 4;
  }

  void longGapFillsUntilAStop() {
    QFETCH(int, maxThreads);
    const QString input = Path("gap.mkv");
    if (!QFile::exists(input)) {
      // setpts adds 3600 s from frame 49 on, so the 50 frames of 2 s have an hour's pause before
      // the last one.
      MakeFixture({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-vf",
                   "setpts=PTS+gte(N\\,49)*3600/TB", "-c:v", "mpeg4"},
                  input);
    }
    TOutputOptions out = Output(Path(QString("gap%1.mp4").arg(maxThreads)));
    out.VideoCodec = "mpeg4";
    ConversionProgress progress;
    ConversionControl control;
    control.maxCodecThreads = maxThreads;
    // The stop comes once 20 s is written (the figure is in microseconds, 20000000) or 100 MiB,
    // whichever comes first.
    control.stopRequested = [&] {
      return progress.CurrentDuration.load() > 20000000 || progress.CurrentSize.load() > (100 << 20);
    };
    const ConversionResult r = Convert(input, out, &progress, control);
    // A stop is not an error, and the task must report it as a stop.
    QVERIFY2(r.error.empty(), r.error.c_str());
    QVERIFY(r.stopped);
    // Progress must have moved past 20 s during the filling.
    QVERIFY(progress.CurrentDuration.load() > 20000000);
    const MediaFacts f = ReadMediaFacts(QString::fromStdString(out.FileName));
    QVERIFY(f.opened);
    // What was written is kept and readable: longer than 19 s, far short of the hour.
    QVERIFY2(f.duration > 19 && f.duration < 600, qPrintable(QString::number(f.duration)));
  }

  // An output taken away while it is written is no finished task, though every write succeeded:
  // they went into a file no one can reach. A file put in its place is someone else's and stays.
  void outputTakenAwayWhileWrittenFails_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder removed") << "folder"
                                    << "removed";
    QTest::newRow("file removed") << "file"
                                  << "removed";
    QTest::newRow("file replaced") << "replaced"
                                   << "replaced";
  }

  void outputTakenAwayWhileWrittenFails() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    // Each row gets its own folder, so removing one never touches another's output.
    const QString folder = Path("away-" + how);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/out.avi";
    TOutputOptions out = Output(path);
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    ConversionProgress progress;
    ConversionControl control;
    // One thread, so the output is taken away in the middle of the writing.
    control.maxCodecThreads = 1;
    bool takenAway = false;
    control.stopRequested = [&] {
      // Acts only once, and only after the first bytes are written, so the file exists when it is
      // taken away.
      if (takenAway || progress.CurrentSize.load() == 0) return false;
      takenAway = true;
      // Either the whole folder or just the file is removed; the replaced row then writes a new
      // file of its own at the same path.
      if (how == "folder")
        QDir(folder).removeRecursively();
      else
        QFile::remove(path);
      if (how == "replaced") {
        QFile other(path);
        if (other.open(QIODevice::WriteOnly)) other.write("someone else's");
      }
      // A stop is never asked for: the failure must come from the task noticing the output is
      // gone.
      return false;
    };
    // The 3 s clip keeps the conversion writing well after the output is taken away.
    const ConversionResult r = Convert(longClip_, out, &progress, control);
    QVERIFY(takenAway);
    QVERIFY(!r.finished);
    QVERIFY(!r.stopped);
    const QString error = QString::fromStdString(r.error);
    QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
    QFile left(path);
    // A file may be left only when it is the one put in its place, and its contents must be
    // untouched.
    QCOMPARE(left.exists(), how == "replaced");
    if (how == "replaced") {
      QVERIFY(left.open(QIODevice::ReadOnly));
      QCOMPARE(left.readAll(), QByteArray("someone else's"));
    }
  }

  void stopHalfWayLeavesAPlayableFile() {
    TOutputOptions out = Output(Path("stopped.mp4"));
    out.VideoCodec = "libx264";
    out.VideoPreset = "libx264-default";
    out.AudioCodec = "libfaac";
    ConversionProgress progress;
    ConversionControl control;
    // The stop comes after 1 s, in microseconds, of the 3 s clip.
    control.stopRequested = [&progress] { return progress.CurrentDuration.load() > 1000000; };
    const ConversionResult r = Convert(longClip_, out, &progress, control);
    QVERIFY2(r.error.empty(), r.error.c_str());
    QVERIFY(r.stopped);
    QVERIFY(!r.finished);
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(out.FileName, ""), probe.LastErrMsg.c_str());
    // The probe's duration is in microseconds; the output must be longer than 0.5 s but well short
    // of the whole 2.8 s.
    const double seconds = probe.FileStreamInfo.Duration / 1e6;
    QVERIFY2(seconds > 0.5 && seconds < 2.8, qPrintable(QString::number(seconds)));
    // The stopped file must still show its single video stream.
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 1);
  }

  void stopBeforeStartWritesNothing() {
    TOutputOptions out = Output(Path("never.avi"));
    ConversionControl control;
    // A stop is asked for before anything starts, so no output file may exist afterwards and no
    // error may be reported.
    control.stopRequested = [] { return true; };
    const ConversionResult r = Convert(clip_, out, nullptr, control);
    QVERIFY(r.stopped);
    QVERIFY(r.error.empty());
    QVERIFY(!QFile::exists(QString::fromStdString(out.FileName)));
  }

  // A setting that cannot be used is named with its reason (the one the encoder logged, or the
  // disc standard's rule), not the bare "Invalid argument" of an error code.
  void failureNamesTheCauseAndRemovesTheOutput_data() {
    // mentions lists texts that must all appear in the error.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("frameSize");
    QTest::addColumn<int>("videoBitrate");
    QTest::addColumn<QStringList>("mentions");
    // A -1 rate is passed for the rows that set none, and they keep the target off.
    QTest::newRow("encoder missing") << "failed.3gp"
                                     << "nosuchencoder"
                                     << "" << -1 << QStringList{"nosuchencoder"};
    QTest::newRow("size the encoder refuses")
        << "failed.3gp"
        << "h263"
        << "320*240" << -1 << QStringList{"Opening the video encoder h263", "320x240", "not valid"};
    // A PAL VCD with 528 kbps: the error must give the rate asked for and the one the standard
    // fixes.
    QTest::newRow("bit rate the disc standard cannot take")
        << "failed.mpg"
        << "mpeg1video"
        << "" << 528000 << QStringList{"PAL VCD", "528 kbps", "1150 kbps"};
  }

  void failureNamesTheCauseAndRemovesTheOutput() {
    QFETCH(QString, output);
    QFETCH(QString, videoCodec);
    QFETCH(QString, frameSize);
    QFETCH(int, videoBitrate);
    QFETCH(QStringList, mentions);
    TOutputOptions out = Output(Path(output));
    out.VideoCodec = videoCodec.toStdString();
    out.FrameSize = frameSize.toStdString();
    out.VideoBitrate = videoBitrate;
    if (videoBitrate > 0) out.TargetType = ttVCD, out.NormType = ntPAL;  // the standard fixes 1150 kbps
    const ConversionResult r = Convert(clip_, out);
    QVERIFY(!r.finished);
    QVERIFY(!r.stopped);
    const QString error = QString::fromStdString(r.error);
    // Every error names the input clip, not a bare error code.
    QVERIFY2(error.contains(clip_) && !error.contains("Invalid argument"), qPrintable(error));
    for (const QString& part : mentions) QVERIFY2(error.contains(part), qPrintable(error));
    // A failed task leaves no output behind.
    QVERIFY(!QFile::exists(QString::fromStdString(out.FileName)));
  }

  // With a bound of one, no codec or filter starts threads of its own (an encoder that runs
  // frames on threads of its own, x264, is given more than the bound: the run's tests cover it).
  void keepsTheThreadBound_data() {
    // extraThreads says whether the count of the process's threads must rise during the
    // conversion.
    QTest::addColumn<int>("maxThreads");
    QTest::addColumn<bool>("extraThreads");
    QTest::newRow("bound of one") << 1 << false;
    // The automatic row is added only where more than one core is available.
    if (QThread::idealThreadCount() > 1) QTest::newRow("automatic") << 0 << true;
  }
  void keepsTheThreadBound() {
    QFETCH(int, maxThreads);
    QFETCH(bool, extraThreads);
    // Linux lists one entry per thread of the process under /proc/self/task.
    auto threadCount = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    TOutputOptions out = Output(Path(QString("threads%1.mp4").arg(maxThreads)));
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libfaac";
    ConversionControl control;
    control.maxCodecThreads = maxThreads;
    // Counted before the conversion starts, so the threads of earlier tests are included in the
    // baseline.
    const qsizetype before = threadCount();
    qsizetype during = 0;
    // wantPreview is used only as a hook called during the conversion to sample the thread count;
    // it always declines, so preview never receives a picture.
    control.wantPreview = [&] {
      during = qMax(during, threadCount());
      return false;
    };
    control.preview = [](int, int, std::vector<uint8_t>) {};
    const ConversionResult r = Convert(clip_, out, nullptr, control);
    QVERIFY2(r.finished, r.error.c_str());
    // A count of zero would mean the hook was never called, and the comparison below would prove
    // nothing.
    QVERIFY(during > 0);
    // With a bound of one the count may never rise above what it was before; with the automatic
    // bound it must.
    QCOMPARE(during > before, extraThreads);
  }

  // Writing into a pipe would block until a reader came; a device or socket is no file to keep.
  void refusesAnOutputThatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("device") << "device";
    QTest::newRow("socket") << "socket";
    QTest::newRow("folder") << "folder";
  }

  void refusesAnOutputThatIsNoRegularFile() {
    QFETCH(QString, kind);
    QString path = Path("odd-" + kind + ".avi");
    if (kind == "pipe") {
      // A named pipe at the output path.
      QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
      // The device row has no path of its own in the folder, so FileExt supplies the container.
      path = "/dev/null";
    } else if (kind == "socket") {
      // Binding a Unix socket leaves a socket file at the path, which stays after the descriptor
      // is closed.
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      QVERIFY(fd >= 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const QByteArray name = QFile::encodeName(path);
      // The name must fit in sun_path with room left for the ending zero; the zero-initialised
      // address supplies it.
      QVERIFY(size_t(name.size()) < sizeof address.sun_path);
      std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
      const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      QVERIFY(bound);
    } else {
      QVERIFY(QDir().mkdir(path));
    }
    // ValidateOutput also takes the input's options: defaults, then the clip as the input.
    TInputOptions in;
    ResetInputOptions(in);
    in.FileName = clip_.toStdString();
    TOutputOptions out = Output(path);
    out.FileExt = ".avi";  // the device has no extension of its own
    out.VideoCodec = "mpeg4";
    // The check before converting must name the path and say which kind of object it found.
    const QString reason = QString::fromStdString(ValidateOutput(in, out));
    QVERIFY2(reason.contains(path), qPrintable(reason));
    QVERIFY2(reason.contains(kind == "folder" ? "is a folder" : "not a regular file"), qPrintable(reason));
    const ConversionResult r = Convert(clip_, out);
    QVERIFY(!r.finished);
    // The conversion must refuse with the very same reason, and leave the pipe, device, socket or
    // folder in place.
    QCOMPARE(QString::fromStdString(r.error), reason);
    QVERIFY(QFileInfo::exists(path));
  }

  // A pipe that appears at the output after the task was checked is found before the output is
  // opened; opening it would wait for a reader for ever.
  void pipeAppearingAtTheOutputLaterIsRefused() {
    const QString path = Path("late-pipe.avi");
    const QByteArray name = QFile::encodeName(path);
    TOutputOptions out = Output(path);
    out.VideoCodec = "mpeg4";
    ConversionControl control;
    std::atomic<bool> made{false};
    // The pipe is made on the first call, after the task has already checked the output; exchange
    // keeps it to one attempt.
    control.stopRequested = [&] {
      if (!made.exchange(true)) mkfifo(name.constData(), 0600);
      return false;
    };
    // The conversion runs on another thread so that this one can free it should it wait on the
    // pipe.
    auto conversion = std::async(std::launch::async, [&] { return Convert(clip_, out, nullptr, control); });
    if (conversion.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // Read the pipe empty until the conversion ends, so that the test ends before failing.
      const int reader = open(name.constData(), O_RDONLY | O_NONBLOCK);
      char sink[65536];
      while (conversion.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (reader >= 0) (void)!read(reader, sink, sizeof sink);
      if (reader >= 0) close(reader);
      QFAIL("the conversion waited for a reader of the pipe");
    }
    const ConversionResult r = conversion.get();
    QVERIFY(made.load());
    QVERIFY(!r.finished);
    // A pipe found late must be refused with the same reason as one found at the check.
    QVERIFY2(QString::fromStdString(r.error).contains("not a regular file"), r.error.c_str());
  }

  // Flushing the encoders and writing the trailer after a stop can fail too (here: the file may
  // grow no more); the output is then broken, so it is an error and the file is removed.
  void failureWhileFinishingAStopIsReported() {
    TOutputOptions out = Output(Path("stopfail.mp4"));
    out.VideoCodec = "libx264";
    out.VideoPreset = "libx264-default";
    out.AudioCodec = "libfaac";
    const QByteArray name = QFile::encodeName(QString::fromStdString(out.FileName));
    ConversionProgress progress;
    ConversionControl control;
    // Set on the first stop request, to the size the output has then.
    std::optional<testsupport::FileSizeLimit> fullDisk;  // the disk fills as the stop comes
    bool limited = false;
    control.stopRequested = [&] {
      // Nothing happens until 1 s, in microseconds, has been written.
      if (progress.CurrentDuration.load() <= 1000000) return false;
      if (!limited) {
        struct stat st {};
        // The limit is set once; limited stays false if the file cannot be found or the limit is
        // not active, and the test then fails.
        if (stat(name.constData(), &st) == 0) limited = fullDisk.emplace(rlim_t(st.st_size)).active();
      }
      // From then on a stop is asked for at every call, while the output can no longer grow.
      return true;
    };
    const ConversionResult r = Convert(longClip_, out, &progress, control);
    // The limit is lifted before the checks, so that the rest of the run can write again.
    fullDisk.reset();
    QVERIFY(limited);
    // Neither stopped nor finished: a failure while finishing counts as an error, not a stop.
    QVERIFY(!r.stopped);
    QVERIFY(!r.finished);
    QVERIFY2(QString::fromStdString(r.error).contains(QString::fromStdString(out.FileName)), r.error.c_str());
    QVERIFY(!QFile::exists(QString::fromStdString(out.FileName)));
  }

  void refusesAnOutputOntoItsInput() {
    const QString input = Path("self.avi");
    QVERIFY(QFile::copy(clip_, input));
    const QByteArray before = [&] {
      QFile f(input);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    // The same file as the input, spelled with "/./" so that the two paths differ as text.
    TOutputOptions out = Output(dir_.path() + "/./self.avi");
    const ConversionResult r = Convert(input, out);
    QVERIFY(!r.finished);
    QVERIFY(!r.error.empty());
    QFile f(input);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The refused conversion must leave the input's bytes exactly as they were.
    QCOMPARE(f.readAll(), before);
  }

  // Progress is read from another thread while the conversion writes it, and a preview copy
  // arrives when one is asked for.
  void reportsProgressAndPreview() {
    TOutputOptions out = Output(Path("watched.avi"));
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    ConversionProgress progress;
    ConversionControl control;
    std::atomic<int> previews{0};
    int previewWidth = 0, previewHeight = 0;
    size_t previewBytes = 0;
    // A preview is wanted only until the first one arrives, so exactly one must come.
    control.wantPreview = [&previews] { return previews.load() == 0; };
    // Each preview carries its width, height and RGB bytes, three a pixel.
    control.preview = [&](int w, int h, std::vector<uint8_t> rgb) {
      previewWidth = w;
      previewHeight = h;
      previewBytes = rgb.size();
      ++previews;
    };
    // Two threads, so progress is written from another thread while the watcher reads it.
    control.maxCodecThreads = 2;
    std::atomic<bool> done{false};
    int64_t lastSeen = 0;
    bool wentBackwards = false;
    // The watcher reads the progress figures without pause while the conversion runs; the position
    // it sees must never go back.
    std::thread watcher([&] {
      while (!done.load()) {
        const int64_t now = progress.CurrentDuration.load();
        wentBackwards |= now < lastSeen;
        lastSeen = now;
        (void)progress.CurrentSize.load();
        (void)progress.FPS.load();
        std::this_thread::yield();
      }
    });
    const ConversionResult r = Convert(longClip_, out, &progress, control);
    // done is set before the join, or the watcher would never leave its loop.
    done = true;
    watcher.join();
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY(!wentBackwards);
    // The final figures must match the file as written: its size on disk and the frame count read
    // back.
    QCOMPARE(progress.CurrentSize.load(), QFileInfo(Path("watched.avi")).size());
    QCOMPARE(progress.FrameNumber.load(), int64_t(ReadMediaFacts(Path("watched.avi")).videoFrames));
    // Near 3 s in microseconds, within 0.15 s, for the 3 s clip.
    QVERIFY(qAbs(progress.CurrentDuration.load() - 3000000) < 150000);
    QVERIFY(progress.TotalDuration.load() > 2900000);
    QVERIFY(progress.BitRate.load() > 0);
    QCOMPARE(previews.load(), 1);
    // The preview is no larger than the 320x240 source, and its buffer holds exactly three bytes a
    // pixel.
    QVERIFY(previewWidth > 0 && previewWidth <= 320 && previewHeight > 0 && previewHeight <= 240);
    QCOMPARE(previewBytes, size_t(previewWidth) * previewHeight * 3);
  }
};

// Runs the tests with no GUI application object.
QTEST_GUILESS_MAIN(TestTaskConversion)
#include "tst_task_conversion.moc"
