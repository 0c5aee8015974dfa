// The preview player keeping time with its sound, on real files without a display: the pictures
// follow the sound whatever its sample format, the position keeps real time, and the sound stays
// whole beside a fast picture, also with every core busy. The sound goes to SDL's "disk" driver,
// which takes samples at a sound card's pace and writes what it played to a file.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "BusyThreads.h"
#include "HeardSound.h"
#include "NumberedClip.h"
#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"
#include "support/Sanitized.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

using engine::TFFPlayer;
using engine::TPlayState;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr bool kSanitized = testsupport::kSanitizedBuild;

// Generous: the sanitizer builds decode slowly.
constexpr auto kPatience = 20s;

// The position's pace against real time, from the notifications after the start has settled.
double PaceOf(const std::vector<std::pair<Clock::time_point, int64_t>>& positions, Clock::time_point start) {
  const auto settled =
      std::find_if(positions.begin(), positions.end(), [&](const auto& p) { return p.first - start >= 300ms; });
  if (settled == positions.end()) return 0;
  const auto& last = positions.back();
  const double wall = std::chrono::duration<double>(last.first - settled->first).count();
  return wall > 1 ? (last.second - settled->second) / 1e6 / wall : 0;
}

}  // namespace

class TestPlayerPace : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<engine::NotificationQueue> queue_;
  std::unique_ptr<TFFPlayer> player_;

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Opens `file` playing, with its sound written to `heard`, and pumps until the open has ended.
  bool OpenPlaying(const QString& file, const QString& heard, const QByteArray& driver = "disk") {
    qputenv("SDL_AUDIODRIVER", driver);
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(heard));
    if (!player_->Open(file.toStdString(), false)) return false;
    queue_->RunUntil([&] { return !player_->Opening(); }, kPatience);
    return player_->IsOpen();
  }
  void PumpFor(std::chrono::milliseconds time) {
    queue_->RunUntil([] { return false; }, time);
  }

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_QUIET);
    QVERIFY(dir_.isValid());
  }
  void init() {
    queue_ = std::make_unique<engine::NotificationQueue>();
    player_ = std::make_unique<TFFPlayer>(queue_->dispatcher());
    player_->OnFileOpen = [](int64_t, int, int, int& w, int& h) {
      w = 240;  // the main window's picture panel
      h = 145;
    };
  }
  void cleanup() {
    player_.reset();
    queue_.reset();
    qunsetenv("SDL_DISKAUDIOFILE");
  }

  // Every sample format FFmpeg's decoders hand out, mono to 5.1, 8 to 48 kHz, in the common
  // containers, and sound that starts late or stops for a while: 2 s of play show the pictures
  // one after another and the position keeps real time, while the sound is heard. (No decoder
  // of FFmpeg 5.1 gives planar doubles.)
  void picturesFollowTheSoundInEverySampleFormat_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("sound");  // the sound's input arguments; none for a silent picture
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<int>("channels");  // of the sound stream
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("heard");  // seconds of tone the device plays at least (the start takes a moment)
    QTest::addColumn<QByteArray>("driver");
    auto row = [](const char* name, const QString& file, const QString& codecs, int channels, int rate,
                  double heard = 1, const QStringList& before = {}, const QByteArray& driver = "disk") {
      QTest::newRow(name) << file << (before + Tone(3, rate)) << codecs.split(' ') << channels << rate << heard
                          << driver;
    };
    row("fltp: AAC, stereo 48 kHz, MP4", "aac.mp4", "-c:v libx264 -c:a aac -ac 2", 2, 48000);
    row("fltp: AAC, stereo 48 kHz, MP4, dummy driver", "aac-dummy.mp4", "-c:v libx264 -c:a aac -ac 2", 2, 48000, 0, {},
        "dummy");
    row("fltp: AC-3, 5.1 48 kHz, AVI", "ac3.avi", "-c:v mpeg4 -c:a ac3 -ac 6", 6, 48000);
    // Stores a second of picture before the sound that plays with it.
    row("fltp: AC-3, stereo 32 kHz, MPEG program stream", "ac3.mpg", "-c:v mpeg2video -c:a ac3 -ac 2", 2, 32000);
    row("fltp: Vorbis, stereo 44.1 kHz, WebM", "vorbis.webm", "-c:v libvpx -c:a libvorbis -ac 2", 2, 44100);
    row("fltp: MP3, mono 22.05 kHz, FLV", "mp3.flv", "-c:v flv1 -c:a libmp3lame", 1, 22050);
    row("s16p: MP2, stereo 44.1 kHz, Matroska", "mp2.mkv", "-c:v libx264 -c:a mp2 -ac 2", 2, 44100);
    row("s16p: MP2, mono 32 kHz, MPEG-TS", "mp2.ts", "-c:v mpeg2video -c:a mp2", 1, 32000);
    row("s16: PCM, mono 8 kHz, AVI", "s16.avi", "-c:v mpeg4 -c:a pcm_s16le", 1, 8000);
    row("s32: PCM 24-bit, stereo 48 kHz, MOV", "s24.mov", "-c:v libx264 -c:a pcm_s24le -ac 2", 2, 48000);
    row("s32p: ALAC 24-bit, stereo 44.1 kHz, MP4", "alac.mp4", "-c:v libx264 -c:a alac -sample_fmt s32p -ac 2", 2,
        44100);
    row("flt: PCM float, 5.1 48 kHz, Matroska", "f32.mkv", "-c:v libx264 -c:a pcm_f32le -ac 6", 6, 48000);
    row("dbl: PCM double, mono 16 kHz, MOV", "f64.mov", "-c:v libx264 -c:a pcm_f64le", 1, 16000);
    row("sound starting a second late, Matroska", "late.mkv", "-c:v libx264 -c:a aac", 1, 48000, 0.4,
        {"-itsoffset", "1"});
    row("sound stopping for a second, Matroska", "gap.mkv",
        "-c:v libx264 -c:a aac -af asetpts=if(gte(T\\,1)\\,PTS+48000\\,PTS)", 1, 48000, 0.4);
    QTest::newRow("no sound, MP4") << "silent.mp4" << QStringList() << QStringList{"-c:v", "libx264"} << 0 << 0 << 0.0
                                   << QByteArray("disk");
  }
  void picturesFollowTheSoundInEverySampleFormat() {
    QFETCH(QString, file);
    QFETCH(QStringList, sound);
    QFETCH(QStringList, codecs);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(double, heard);
    QFETCH(QByteArray, driver);
    QString error;
    QVERIFY2(MakeNumberedClip(Path(file), &error, 3, sound, codecs), qPrintable(error));

    std::set<int> shown;
    std::vector<std::pair<Clock::time_point, int64_t>> positions;
    player_->OnPicture = [&] { shown.insert(FrameNumber(player_->ScreenPicture())); };
    player_->OnPosition = [&](int64_t pts) { positions.emplace_back(Clock::now(), pts); };
    const QString raw = Path(file + ".raw");
    QVERIFY2(OpenPlaying(Path(file), raw, driver), player_->LastErrMsg.c_str());
    const Clock::time_point start = Clock::now();
    PumpFor(2000ms);
    QCOMPARE(player_->SoundOutputOpen(), channels > 0);
    player_->Stop();  // the disk driver writes out what it has
    const Clock::time_point stopped = Clock::now();
    QVERIFY(!positions.empty());

    if (kSanitized) {
      // The sanitizers' builds run the code under test several times slower beside other test
      // programs; a player thread or SDL's sound thread left out for a while slows the sound's
      // clock, or leaves pictures out. What they check here is that the pictures move and the
      // sound is heard; the plain build checks the pace.
      QVERIFY2(shown.size() >= 5, qPrintable(QString("%1 pictures shown").arg(shown.size())));
    } else {
      // Half of the 50 pictures of these 2 s at least, each a picture of its own.
      QVERIFY2(shown.size() >= 25, qPrintable(QString("%1 pictures shown").arg(shown.size())));
    }
    QVERIFY(std::is_sorted(positions.begin(), positions.end(),
                           [](const auto& a, const auto& b) { return a.second < b.second; }));
    const HeardSound played = ReadHeardSound(raw.toStdString(), std::clamp(channels, 1, 2), std::max(rate, 1));
    if (heard > 0) {
      const double least = kSanitized ? 0.2 : heard;
      QVERIFY2(played.heardSeconds >= least, qPrintable(QString("%1 s of sound heard").arg(played.heardSeconds)));
    }
    if (kSanitized || driver != "disk") return;
    // The position keeps real time within 10 %, as a sound card plays. SDL's disk driver, which
    // stands in for one here, sleeps a buffer's time after each buffer and falls behind real time
    // when a busy machine wakes it late: then the position keeps the time of what it played while
    // it was open (from about the first picture to the stop).
    const double pace = PaceOf(positions, start);
    double soundPace = 1;
    if (channels > 0)
      soundPace = played.playedSeconds / std::chrono::duration<double>(stopped - positions.front().first).count();
    QVERIFY2(std::abs(pace - 1) <= 0.1 || std::abs(pace / soundPace - 1) <= 0.1,
             qPrintable(QString("the position moved %1x real time, the sound %2x").arg(pace).arg(soundPace)));
  }

  // A fast picture keeps the sound flowing: 60 pictures a second decoded by the decoder's
  // threads, also while busy threads take every core. The sound is fed before anything else and
  // queued ahead, and the picture is decoded on a thread of its own, so neither a player thread
  // left out by the scheduler for a while nor a picture slow to decode costs any sound. (The 4K
  // figures are the preview_realtime benchmark's.)
  void soundFlowsWithoutGapsBesideAFastPicture_data() {
    QTest::addColumn<unsigned>("busy");
    QTest::newRow("quiet machine") << 0u;
    QTest::newRow("every core busy") << std::max(1u, std::thread::hardware_concurrency());
  }
  void soundFlowsWithoutGapsBesideAFastPicture() {
    QFETCH(unsigned, busy);
    const QString file = Path("fast.mp4");
    QString error;
    if (!QFile::exists(file)) {
      QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x360:r=60:d=2", "-f", "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", file},
                                      &error),
               qPrintable(error));
    }
    bool ended = false;
    player_->OnState = [&](TPlayState state) { ended = ended || state == TPlayState::psEnd; };
    const QString raw = Path(QString("fast%1.raw").arg(busy));
    {
      const BusyThreads load(busy);
      QVERIFY2(OpenPlaying(file, raw), player_->LastErrMsg.c_str());
      QVERIFY(queue_->RunUntil([&] { return ended; }, kPatience));
    }
    QVERIFY(player_->SoundOutputOpen());
    player_->Stop();  // the device writes out what it has
    const HeardSound heard = ReadHeardSound(raw.toStdString(), 2, 48000);
    QVERIFY2(heard.heardSeconds > 1.9, qPrintable(QString::number(heard.heardSeconds)));
    QString lengths;
    for (double ms : heard.gapsMs) lengths += QString::number(ms, 'f', 1) + " ms ";
    QVERIFY2(heard.longestGapMs <= 50, qPrintable("silent gaps: " + lengths));
    if (busy == 0) QVERIFY2(heard.gapsMs.size() <= 2, qPrintable("silent gaps: " + lengths));
  }
};

QTEST_GUILESS_MAIN(TestPlayerPace)
#include "tst_player_pace.moc"
