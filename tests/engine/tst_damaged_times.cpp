// Damaged and gappy times through real conversions: a broken time on a stream's first packet,
// sound that starts long after the picture, a dropout in the middle of the sound, a sound packet
// thrown back, and clusters that jump past the length the file states. Each output is read back
// for its length, for the flashes and beeps that the source holds together, and for its sound
// packets; where memory was the fault, for the peak the conversion reached.
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "ConvertFile.h"
#include "MediaFacts.h"
#include "MpegTimestampPatch.h"
#include "OutputOptionsFixture.h"
#include "PresetOutputs.h"
#include "SoundPictureMarks.h"
#include "TimeShapes.h"
#include "engine/common/FFLogger.h"
#include "engine/common/NotificationQueue.h"
#include "engine/conversion/TaskConversion.h"
#include "support/Sanitized.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace engine;

namespace {

// The sanitizers hold freed memory back for a while: peaks tell nothing there.
constexpr bool kMeasuresMemory = !testsupport::kSanitizedBuild;

constexpr int kSeconds = 8;  // of the MPEG fixtures

QString Millis(const std::vector<double>& offsets) {
  QStringList parts;
  for (double o : offsets) parts << QString::number(o * 1000, 'f', 1);
  return parts.join(' ');
}

// One figure of /proc/self/status, in bytes.
qint64 StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      qint64 kb = 0;
      status >> kb;
      return kb * 1024;
    }
  }
  return -1;
}

// Sound packets that start before the one before them has ended (a tick of rounding allowed).
int OverlappingSoundPackets(const QString& path) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0) return -1;
  int overlaps = -1;
  const int audio = avformat_find_stream_info(ctx, nullptr) >= 0
                        ? av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                        : -1;
  AVPacket* pkt = av_packet_alloc();
  if (audio >= 0 && pkt) {
    overlaps = 0;
    int64_t end = AV_NOPTS_VALUE;
    while (av_read_frame(ctx, pkt) >= 0) {
      if (pkt->stream_index == audio && pkt->pts != AV_NOPTS_VALUE) {
        if (end != AV_NOPTS_VALUE && pkt->pts + 1 < end) ++overlaps;
        end = pkt->pts + pkt->duration;
      }
      av_packet_unref(pkt);
    }
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return overlaps;
}

}  // namespace

class TestDamagedTimes : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Made once for all the rows that use it: the fixture tool's output, then `damage` on it.
  QString Fixture(const QString& name, const std::vector<std::string>& args,
                  const std::function<bool(const std::string&)>& damage = {}) {
    return MadeOnce(dir_, name, args, damage);
  }

  ConversionResult Convert(const QString& input, const TOutputOptions& out) { return ConvertBounded(input, out); }

  // Every flash of the output has its beep where the source has it, within a frame at 25 fps.
  void CheckSync(const QString& source, const QString& output, std::size_t marks) {
    const std::vector<double> before = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(source.toStdString()));
    const std::vector<double> after = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(output.toStdString()));
    QVERIFY2(before.size() == marks, qPrintable(Millis(before)));
    QVERIFY2(after.size() == before.size(),
             qPrintable(QString("source %1 ms, output %2 ms").arg(Millis(before), Millis(after))));
    for (std::size_t i = 0; i < after.size(); ++i) {
      QVERIFY2(qAbs(after[i] - before[i]) <= 0.041,
               qPrintable(QString("source %1 ms, output %2 ms").arg(Millis(before), Millis(after))));
    }
  }

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
  }

  // A recording whose first picture or first sound packet is stamped 3000 s (the rest right):
  // the output is as long as the content, with the sound by its picture, not 50 minutes of
  // one picture, an endless run or a failure; and nothing is said to be missing.
  void brokenFirstTimeKeepsTheRealLength_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("stream");
    QTest::addColumn<QString>("preset");
    for (const char* container : {"mpg", "ts"}) {
      for (const auto& [stream, what] :
           {std::pair{int(mpegpatch::kVideo), "picture"}, std::pair{int(mpegpatch::kAudio), "sound"}}) {
        for (const char* preset : {"MP4", "AVI", "FLV", "DVD"}) {
          QTest::addRow("%s, first %s at 3000 s, to %s", container, what, preset)
              << QString(container) << stream << QString(preset);
        }
      }
    }
  }

  void brokenFirstTimeKeepsTheRealLength() {
    QFETCH(QString, container);
    QFETCH(int, stream);
    QFETCH(QString, preset);
    const QString source = Fixture("marks." + container, sound_picture::MpegFlashAndBeepArgs(kSeconds));
    const QString input =
        Fixture(QString("first%1.%2").arg(stream, 0, 16).arg(container), sound_picture::MpegFlashAndBeepArgs(kSeconds),
                [stream](const std::string& path) { return mpegpatch::SetPacketTime(path, stream, 0, 3000); });
    QVERIFY(!input.isEmpty());
    const QString output = Path("first_out" + Extension(preset));
    const ConversionResult r = Convert(input, PresetOutput(preset, output));
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(output);
    QVERIFY2(qAbs(f.duration - kSeconds) < 0.3, qPrintable(QString::number(f.duration)));
    CheckSync(source, output, kSeconds - 1);
  }

  // Damaged times in every container, 3000 s off on the first, a middle or the last packets:
  // the output holds the content's length with every beep by its flash, without a failure, a
  // runaway or a word of anything missing.
  void damagedTimesKeepTheContent_data() {
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("preset");
    const std::vector<timeshapes::Damage> damages = timeshapes::Damages(kSeconds);
    for (std::size_t i = 0; i < damages.size(); ++i) {
      for (const char* preset : {"MP4", "AVI"}) {
        QTest::addRow("%s, to %s", damages[i].name.c_str(), preset) << int(i) << QString(preset);
      }
    }
  }

  void damagedTimesKeepTheContent() {
    QFETCH(int, damage);
    QFETCH(QString, preset);
    const timeshapes::Damage d = timeshapes::Damages(kSeconds)[std::size_t(damage)];
    timeshapes::Source source;
    for (const timeshapes::Source& s : timeshapes::Sources(kSeconds)) {
      if (s.file == d.source) source = s;
    }
    const QString clean = Fixture(QString::fromStdString(source.file), source.args);
    QVERIFY(!clean.isEmpty());
    const QString input = Path(QString("damaged%1.%2").arg(damage).arg(QFileInfo(clean).suffix()));
    if (!QFile::exists(input)) QVERIFY2(d.apply(ToolMaker(), clean.toStdString(), input.toStdString()), "damaging");
    const QString output = Path("damaged_out" + Extension(preset));
    const ConversionResult r = Convert(input, PresetOutput(preset, output));
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(output);
    QVERIFY2(qAbs(f.duration - kSeconds) < 0.3, qPrintable(QString::number(f.duration)));
    CheckSync(clean, output, kSeconds - 1);
  }

  // A broken start is logged in the times the file holds. Where the clock wraps (MPEG's 33
  // bits of 90 kHz, FLV's 32 bits of milliseconds) FFmpeg unwraps it from the first time it
  // reads, so that after a broken first time the content reads a whole wrap later: the line
  // names the broken time and where the content starts as the file has them, not 95445 s or
  // 4294967 s.
  void brokenStartIsLoggedInTheFilesTimes_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("logged");
    QTest::newRow("TS, first picture at 3000 s") << "marks.ts"
                                                 << "log-first.ts"
                                                 << "broken start time 3000.000 s; the content starts at 1.400 s";
    QTest::newRow("TS of two programmes, first picture at 3000 s")
        << "marks-2prog.ts"
        << "log-first-2prog.ts"
        << "broken start time 3000.000 s; the content starts at 1.400 s";
    QTest::newRow("FLV, first sound 3000 s on") << "marks.flv"
                                                << "log-first.flv"
                                                << "broken start time 3000.000 s; the content starts at 0.000 s";
  }

  void brokenStartIsLoggedInTheFilesTimes() {
    QFETCH(QString, source);
    QFETCH(QString, damaged);
    QFETCH(QString, logged);
    timeshapes::Source made;
    for (const timeshapes::Source& s : timeshapes::Sources(kSeconds)) {
      if (QString::fromStdString(s.file) == source) made = s;
    }
    const QString clean = Fixture(source, made.args);
    QVERIFY(!clean.isEmpty());
    const QString input = Path(damaged);
    QVERIFY(QFile::copy(clean, input));
    const std::string path = input.toStdString();
    QVERIFY(damaged.endsWith(".flv") ? flvpatch::ShiftTagTime(path, flvpatch::Tag::Audio, 0, 3000)
                                     : mpegpatch::SetPacketTime(path, mpegpatch::kVideo, 0, 3000));
    av_log_set_level(AV_LOG_WARNING);
    struct Quiet {
      ~Quiet() { av_log_set_level(AV_LOG_ERROR); }
    } quietAgain;
    engine::NotificationQueue queue;
    engine::TFFLogger logger(queue.dispatcher());
    QStringList lines;
    logger.OnLog = [&](int, int, const std::string& message) { lines << QString::fromStdString(message); };
    const ConversionResult r = Convert(input, PresetOutput("MP4", Path("log_out.mp4")));
    QVERIFY2(r.finished, r.error.c_str());
    queue.RunPending();
    const QStringList broken = lines.filter("broken start time");
    QCOMPARE(broken.size(), 1);
    QCOMPARE(broken.front(), input + ": " + logged);
  }

  // Sound that starts minutes after the picture, into an AVI: the silence before it goes to the
  // encoder as it takes it, so the conversion's memory does not grow with the gap.
  void lateSoundIntoAviCostsNoMemory() {
    const int lateBy = 300;
    const QString input = Fixture("late.mkv", {"-itsoffset", std::to_string(lateBy),
                                               "-f",         "lavfi",
                                               "-i",         "sine=sample_rate=48000:duration=2",
                                               "-f",         "lavfi",
                                               "-i",         "testsrc2=size=160x120:rate=25:duration=2",
                                               "-map",       "1:v",
                                               "-map",       "0:a",
                                               "-c:v",       "mpeg4",
                                               "-c:a",       "aac",
                                               "-ac",        "2"});
    QVERIFY(!input.isEmpty());
    const QString output = Path("late_out.avi");
    const qint64 before = StatusBytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const ConversionResult r = Convert(input, PresetOutput("AVI", output));
    const qint64 peak = StatusBytes("VmHWM:");
    QVERIFY2(r.finished, r.error.c_str());
    const MediaFacts f = ReadMediaFacts(output);
    QVERIFY2(qAbs(f.duration - (lateBy + 2)) < 0.5, qPrintable(QString::number(f.duration)));
    // The silence alone would take 110 MB as 32-bit samples; the encoders' own needs stay below.
    if (kMeasuresMemory && before > 0 && peak > 0) {
      QVERIFY2(peak - before < (48 << 20), qPrintable(QString("grew by %1 MB").arg((peak - before) >> 20)));
    }
  }

  // A dropout in the middle of the sound, or a sound packet thrown back: every later beep stays
  // with its flash, in AVI (which stores no times: the gap becomes silence, the overlap is cut)
  // as in the containers that store times; no sound packet of the output overlaps another.
  void soundStaysWithThePictureAfterAFault_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("marks");  // flashes with their beep in the source
    // Not a whole number of seconds, or the sound after it would meet the flash of another second.
    for (const char* preset : {"AVI", "MP4", "DVD"}) {
      QTest::addRow("2.6 s dropout, to %s", preset) << "dropout26" << QString(preset) << kSeconds - 3;
    }
    QTest::addRow("0.5 s dropout, to AVI") << "dropout05"
                                           << "AVI" << kSeconds - 1;
    for (const char* preset : {"AVI", "FLV", "VCD"}) {
      QTest::addRow("sound packet thrown back, to %s", preset) << "back" << QString(preset) << kSeconds - 1;
    }
  }

  void soundStaysWithThePictureAfterAFault() {
    QFETCH(QString, fault);
    QFETCH(QString, preset);
    QFETCH(int, marks);
    QString input;
    if (fault == "dropout26") {
      input = Fixture("dropout26.ts",
                      sound_picture::MpegFlashAndBeepArgs(kSeconds, "aselect='not(between(t\\,2.3\\,4.9))'"));
    } else if (fault == "dropout05") {
      input = Fixture("dropout05.ts",
                      sound_picture::MpegFlashAndBeepArgs(kSeconds, "aselect='not(between(t\\,2.4\\,2.9))'"));
    } else {
      // 60 ms back: less than a jump, so it overlaps the sound before it.
      input = Fixture("back.ts", sound_picture::MpegFlashAndBeepArgs(kSeconds), [](const std::string& path) {
        return mpegpatch::ShiftPacketTime(path, mpegpatch::kAudio, 60, -0.06);
      });
    }
    QVERIFY(!input.isEmpty());
    const QString output = Path("fault_out" + Extension(preset));
    const ConversionResult r = Convert(input, PresetOutput(preset, output));
    QVERIFY2(r.finished, r.error.c_str());
    CheckSync(input, output, std::size_t(marks));
    QCOMPARE(OverlappingSoundPackets(output), 0);
  }

  // Clusters that jump 30 s forward halfway, in a Matroska file that states its real length: the
  // times past the stated length are dropped and the rest converted by the streams' rhythm, so
  // all of the content is read and nothing is said to be missing.
  void jumpPastTheStatedLengthIsNoEarlyEnd() {
    const QString input = Fixture(
        "jump.mkv",
        {"-f", "lavfi", "-i",
         "color=c=black:s=332x198:r=25:d=8,drawbox=c=white:t=fill:enable='gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)',"
         "setpts=PTS+gte(T\\,4)*30/TB",
         "-f", "lavfi", "-i",
         "aevalsrc='0.6*sin(2*PI*1000*t)*gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)':s=48000:d=8,asetpts=PTS+gte(T\\,4)*30/TB",
         "-c:v", "mpeg4", "-c:a", "aac"},
        [](const std::string& path) {
          // The muxer states 38 s; the header is made to state the 8 s the content lasts.
          QFile f(QString::fromStdString(path));
          if (!f.open(QIODevice::ReadWrite)) return false;
          QByteArray bytes = f.readAll();
          const qsizetype at = bytes.indexOf(QByteArray::fromHex("448988"));  // the segment's duration, 8 bytes
          if (at < 0) return false;
          const double ms = 8021.0;
          quint64 bits = 0;
          std::memcpy(&bits, &ms, sizeof bits);
          for (int i = 0; i < 8; ++i) bytes[at + 3 + i] = char(bits >> (56 - 8 * i));
          bytes.replace("00:00:38.", "00:00:08.");  // the tracks' lengths
          return f.seek(0) && f.write(bytes) == bytes.size();
        });
    QVERIFY(!input.isEmpty());
    QVERIFY2(qAbs(ReadMediaFacts(input).duration - 8) < 0.1, "the fixture states its real length");
    const QString output = Path("jump_out.mp4");
    const ConversionResult r = Convert(input, PresetOutput("MP4", output));
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const MediaFacts f = ReadMediaFacts(output);
    QVERIFY2(qAbs(f.duration - 8) < 0.3, qPrintable(QString::number(f.duration)));
    const std::vector<double> after = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(output.toStdString()));
    QVERIFY2(after.size() == 7, qPrintable(Millis(after)));
    for (double o : after) QVERIFY2(qAbs(o) <= 0.041, qPrintable(Millis(after)));
  }
};

QTEST_GUILESS_MAIN(TestDamagedTimes)
#include "tst_damaged_times.moc"
