// The preview player on real files, without a display; the sound goes to SDL's dummy driver (or
// to no device at all), so no sound card is needed. Notifications are pumped through a queue.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/common/SdlAudio.h"

#include "NumberedClip.h"
#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"
#include "engine/player/PlayerPicture.h"
#include "support/SignalHandlers.h"
#include "support/Sanitized.h"
#include "support/SlowShare.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

using engine::TFFPlayer;
using engine::TPlayState;
using namespace std::chrono_literals;

namespace {

// Generous: the sanitizer builds decode slowly.
constexpr auto kPatience = 20s;

// Everything a player reported, in order.
struct Recorder {
  struct Opened {
    int64_t duration = -1;
    int width = -1, height = -1;
  };
  std::vector<Opened> opened;
  std::vector<int64_t> positions;
  std::vector<TPlayState> states;
  int pictures = 0;

  void Attach(TFFPlayer& p) {
    p.OnFileOpen = [this](int64_t d, int w, int h, int& sw, int& sh) {
      opened.push_back({d, w, h});
      sw = 240;
      sh = 145;
    };
    p.OnPosition = [this](int64_t pts) { positions.push_back(pts); };
    p.OnState = [this](TPlayState s) { states.push_back(s); };
    p.OnPicture = [this] { ++pictures; };
  }
  bool Saw(TPlayState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
};

// True when the picture is more than one flat colour.
bool HasDetail(const engine::TFrameRGB& f) {
  for (size_t i = 3; i < f.Pixels.size(); ++i)
    if (f.Pixels[i] != f.Pixels[i % 3]) return true;
  return false;
}

// Whether the quarter of the picture at (column, row), each 0 or 1, is bright at its centre.
bool QuarterBright(const engine::TFrameRGB& f, int column, int row) {
  const int x = (2 * column + 1) * f.Width / 4, y = (2 * row + 1) * f.Height / 4;
  return f.Pixels[(size_t(y) * f.Width + x) * 3] > 128;
}

// The containers whose seeking differs: by index (MP4, Matroska) and by bytes (MPEG program stream).
void AddContainerRows() {
  QTest::addColumn<QString>("container");
  QTest::newRow("MPEG program stream") << "mpg";
  QTest::newRow("Matroska") << "mkv";
  QTest::newRow("MP4") << "mp4";
}

}  // namespace

class TestFFPlayer : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString clip_, shortClip_, sound_, silentPicture_;
  std::unique_ptr<engine::NotificationQueue> queue_;
  std::unique_ptr<TFFPlayer> player_;
  Recorder rec_;
  std::vector<void (*)(int)> handlersAtStart_;

  QString Path(const QString& name) const { return dir_.filePath(name); }
  bool Pump(const std::function<bool()>& done) { return queue_->RunUntil(done, kPatience); }
  // Opens `file` as the window does and pumps until the open has ended: true when it is open.
  bool OpenNow(const std::string& file, bool paused) {
    if (!player_->Open(file, paused)) return false;
    Pump([&] { return !player_->Opening(); });
    return player_->IsOpen();
  }
  void PumpFor(std::chrono::milliseconds time) {
    queue_->RunUntil([] { return false; }, time);
  }
  // Answers the end of the file as the main window does: back to the start, paused.
  int RewindAtTheEnd() {
    auto ends = std::make_shared<int>(0);
    player_->OnState = [this, ends](TPlayState st) {
      rec_.states.push_back(st);
      if (st != TPlayState::psEnd) return;
      ++*ends;
      player_->Seek(0, engine::sfAny, false);
      player_->Pause();
    };
    endCount_ = ends;
    return 0;
  }
  std::shared_ptr<int> endCount_;

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_QUIET);
    QVERIFY(dir_.isValid());
    QString error;
    clip_ = Path("clip.mp4");
    QVERIFY2(testsupport::MakeClip(clip_, 2, 160, 120, "25", true, &error), qPrintable(error));
    shortClip_ = Path("short.mp4");
    QVERIFY2(testsupport::MakeClip(shortClip_, 0.6, 96, 64, "25", true, &error), qPrintable(error));
    sound_ = Path("tone.wav");
    QVERIFY2(testsupport::MakeClip(sound_, 0.6, 0, 0, "25", true, &error), qPrintable(error));
    silentPicture_ = Path("picture.mp4");
    QVERIFY2(testsupport::MakeClip(silentPicture_, 0.6, 64, 48, "25", false, &error), qPrintable(error));
    handlersAtStart_ = testsupport::TerminationHandlers();
  }

  void init() {
    qputenv("SDL_AUDIODRIVER", "dummy");
    queue_ = std::make_unique<engine::NotificationQueue>();
    player_ = std::make_unique<TFFPlayer>(queue_->dispatcher());
    rec_ = Recorder{};
    rec_.Attach(*player_);
  }
  void cleanup() {
    player_.reset();
    queue_.reset();
  }

  void openPausedHoldsTheFirstFrame() {
    QVERIFY(player_->LoadAVLib("unused"));
    QVERIFY2(OpenNow(clip_.toStdString(), true), player_->LastErrMsg.c_str());
    // The file-open notification comes once the file is open, before its first picture.
    QCOMPARE(rec_.opened.size(), size_t{1});
    QVERIFY(std::abs(rec_.opened[0].duration - 2'000'000) < 100'000);
    QCOMPARE(rec_.opened[0].width, 160);
    QCOMPARE(rec_.opened[0].height, 120);
    QCOMPARE(player_->Duration(), rec_.opened[0].duration);
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width > 0 && !rec_.positions.empty() && rec_.pictures > 0; }));
    const engine::TFrameRGB frame = player_->CurrentFrame();
    QCOMPARE(frame.Width, 160);
    QCOMPARE(frame.Height, 120);
    QCOMPARE(frame.Pixels.size(), size_t{160 * 120 * 3});
    QVERIFY(HasDetail(frame));
    QCOMPARE(rec_.positions.front(), int64_t{0});
    QVERIFY(player_->Paused());
    // Held: a while later it has neither moved on nor reported a state.
    queue_->RunUntil([] { return false; }, 400ms);  // lets time pass, running what is posted
    QCOMPARE(rec_.positions.back(), int64_t{0});
    QVERIFY(rec_.states.empty());
  }

  void playsToTheEndAndReportsIt_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture and sound") << "short.mp4" << true;
    QTest::newRow("sound only") << "tone.wav" << false;
    QTest::newRow("picture only") << "picture.mp4" << true;
  }
  void playsToTheEndAndReportsIt() {
    QFETCH(QString, file);
    QFETCH(bool, picture);
    QVERIFY2(OpenNow(Path(file).toStdString(), false), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QCOMPARE(rec_.states.front(), TPlayState::psPlay);
    QCOMPARE(rec_.states.back(), TPlayState::psEnd);
    QVERIFY(std::is_sorted(rec_.positions.begin(), rec_.positions.end()));
    QVERIFY(rec_.positions.back() >= 500'000);
    QCOMPARE(player_->CurrentFrame().Width > 0, picture);
    // The dummy driver is an audio device like any other.
    QCOMPARE(player_->SoundOutputOpen(), file != "picture.mp4");
  }

  void withoutAnAudioDeviceThePicturePlaysAlone() {
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    QVERIFY(OpenNow(shortClip_.toStdString(), false));
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QVERIFY(!player_->SoundOutputOpen());
    QVERIFY(player_->CurrentFrame().Width > 0);
    QVERIFY(rec_.positions.back() >= 500'000);
  }

  void seekWhilePausedShowsTheTargetAndStaysPaused() {
    QVERIFY(OpenNow(clip_.toStdString(), true));
    QVERIFY(Pump([&] { return !rec_.positions.empty(); }));
    player_->Seek(1'200'000, engine::sfAny, true);
    QVERIFY(Pump([&] { return rec_.positions.back() >= 1'200'000; }));
    QVERIFY(rec_.positions.back() < 1'300'000);
    QVERIFY(player_->Paused());
    QVERIFY(player_->CurrentFrame().Width > 0);
    // Back to the start without waiting, as after the end of the file.
    player_->Seek(0, engine::sfAny, false);
    QVERIFY(Pump([&] { return rec_.positions.back() == 0; }));
  }

  void seekPastTheEndIsLimitedAndEnds() {
    QVERIFY(OpenNow(shortClip_.toStdString(), true));
    player_->Seek(50'000'000, 0, true);
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QVERIFY(rec_.positions.back() <= player_->Duration() + 100'000);
    // After the end a seek to the start plays again.
    player_->Seek(0, engine::sfAny, false);
    player_->Resume();
    rec_.states.clear();
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QCOMPARE(rec_.states.front(), TPlayState::psResume);
  }

  void pauseAndResumeReportOnlyChanges() {
    QVERIFY(OpenNow(clip_.toStdString(), false));
    player_->Pause();
    player_->Pause();
    player_->Resume();
    player_->Resume();
    QVERIFY(Pump([&] { return rec_.states.size() >= 3; }));
    queue_->RunPending();
    QCOMPARE(rec_.states, (std::vector<TPlayState>{TPlayState::psPlay, TPlayState::psPause, TPlayState::psResume}));
  }

  void stopReportsAtOnceAndDropsWhatIsQueued() {
    QVERIFY(OpenNow(clip_.toStdString(), false));
    // Wait until the player thread has posted, then stop without running what it posted.
    QVERIFY(QTest::qWaitFor([&] { return queue_->Pending() > 0; }, int(std::chrono::milliseconds(kPatience).count())));
    player_->Stop();
    QCOMPARE(rec_.states, std::vector<TPlayState>{TPlayState::psStop});
    QVERIFY(!player_->IsOpen());
    QCOMPARE(player_->CurrentFrame().Width, 0);
    queue_->RunPending();
    QVERIFY(rec_.positions.empty());
    QCOMPARE(rec_.states, std::vector<TPlayState>{TPlayState::psStop});
    // With nothing open, the controls do nothing and report nothing.
    player_->Stop();
    player_->Pause();
    player_->Resume();
    player_->Seek(100, 0, true);
    queue_->RunPending();
    QCOMPARE(rec_.states.size(), size_t{1});
  }

  void openingAnotherFileStopsTheFirst() {
    QVERIFY(OpenNow(clip_.toStdString(), false));
    QVERIFY(Pump([&] { return !rec_.positions.empty(); }));
    QVERIFY(OpenNow(silentPicture_.toStdString(), true));
    QCOMPARE(rec_.states.back(), TPlayState::psStop);
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width == 64; }));
    QCOMPARE(rec_.opened.size(), size_t{2});
    QCOMPARE(rec_.opened[1].width, 64);
  }

  void refusedFilesReportWhy_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: the file does not exist
    QTest::newRow("missing") << "missing.mp4" << QByteArray();
    QTest::newRow("not media") << "notes.mp4" << QByteArray("just some words, not a film\n");
    QTest::newRow("list of other files") << "list.ffconcat" << QByteArray("ffconcat version 1.0\nfile clip.mp4\n");
  }
  void refusedFilesReportWhy() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    if (!content.isEmpty()) {
      QFile f(Path(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    QVERIFY(!OpenNow(Path(name).toStdString(), true));
    QVERIFY(!player_->LastErrMsg.empty());
    QVERIFY(rec_.opened.empty());
    QVERIFY(!player_->IsOpen());
    QCOMPARE(player_->CurrentFrame().Width, 0);
  }

  // A file on a share that takes its time to open: Open returns while the open is held and the
  // owner goes on; a newer file replaces the one under way, whose late open is never reported;
  // Stop lets an open under way go without waiting for it.
  void anOpenUnderWayNeverHoldsTheOwner() {
    if (QString(SLOW_SHARE_FS).isEmpty()) QSKIP("built without FUSE");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(clip_, folder.filePath("far.mp4")));
    testsupport::SlowShare share(SLOW_SHARE_FS, folder.path(), Path("share"), Path("share-control"));
    if (!share.mounted()) QSKIP("FUSE cannot be mounted here");
    const std::string far = share.path("far.mp4").toStdString();

    share.tell("hold");
    QVERIFY(player_->Open(far, true));
    QVERIFY(player_->Opening());
    PumpFor(200ms);
    QVERIFY(player_->Opening());
    QVERIFY(rec_.opened.empty());
    QVERIFY(OpenNow(silentPicture_.toStdString(), true));
    QCOMPARE(rec_.opened.size(), size_t{1});
    QCOMPARE(rec_.opened[0].width, 64);
    // Nothing was open when the held file was replaced: no stop is reported.
    QVERIFY(rec_.states.empty());
    share.tell("");
    PumpFor(300ms);
    QCOMPARE(rec_.opened.size(), size_t{1});
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width == 64; }));

    share.tell("hold");
    QVERIFY(player_->Open(far, true));
    QCOMPARE(rec_.states, std::vector<TPlayState>{TPlayState::psStop});
    player_->Stop();
    QVERIFY(!player_->Opening());
    QVERIFY(!player_->IsOpen());
    QCOMPARE(rec_.states.size(), size_t{1});
    share.tell("");
    PumpFor(300ms);
    QCOMPARE(rec_.opened.size(), size_t{1});
    QCOMPARE(player_->CurrentFrame().Width, 0);

    // Once the share answers, the file opens as any other.
    share.tell("150");
    QVERIFY2(OpenNow(far, true), player_->LastErrMsg.c_str());
    QCOMPARE(rec_.opened.back().width, 160);
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width == 160; }));
    player_->Stop();
  }

  void pictureKeepsEveryColumn_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("426x240") << 426 << 240;
    QTest::newRow("332x198") << 332 << 198;
    QTest::newRow("854x480") << 854 << 480;
    QTest::newRow("1366x768") << 1366 << 768;
  }
  void pictureKeepsEveryColumn() {
    QFETCH(int, width);
    QFETCH(int, height);
    const QString file = Path(QString("white%1x%2.mp4").arg(width).arg(height));
    QString error;
    QVERIFY2(
        testsupport::RunFfmpeg({"-f", "lavfi", "-i", QString("color=white:s=%1x%2:r=25:d=0.2").arg(width).arg(height),
                                "-pix_fmt", "yuv420p", file},
                               &error),
        qPrintable(error));
    // Switching files again and again is where a damaged heap showed.
    for (int round = 0; round < 3; ++round) {
      QVERIFY2(OpenNow(file.toStdString(), true), player_->LastErrMsg.c_str());
      QVERIFY(Pump([&] { return player_->CurrentFrame().Width > 0; }));
      const engine::TFrameRGB f = player_->CurrentFrame();
      QCOMPARE(f.Width, width);
      QCOMPARE(f.Height, height);
      QCOMPARE(f.Pixels.size(), size_t(width) * height * 3);
      for (int y : {0, height / 2, height - 1})
        for (int x = width - 8; x < width; ++x)
          QVERIFY2(f.Pixels[(size_t(y) * width + x) * 3] > 240, qPrintable(QString("column %1 row %2").arg(x).arg(y)));
    }
  }

  // The screen gets the picture fitted into the size the file-open handler gave (240 x 145
  // here), in its display shape; a snapshot gets the whole frame, converted when it asks.
  void theScreenGetsAFittedPictureAndASnapshotTheWholeFrame_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QString>("pixelShape");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("whole");
    QTest::addColumn<QPoint>("brightQuarter");  // where the stored picture's top-left quarter ends up
    QTest::newRow("1280x720, larger than the screen")
        << QSize(1280, 720) << "1" << 0 << QSize(240, 135) << QSize(1280, 720) << QPoint(0, 0);
    QTest::newRow("160x120, fits as it is")
        << QSize(160, 120) << "1" << 0 << QSize(160, 120) << QSize(160, 120) << QPoint(0, 0);
    // Widths whose RGB rows are not a multiple of the converter's alignment.
    QTest::newRow("426x240, larger than the screen")
        << QSize(426, 240) << "1" << 0 << QSize(240, 135) << QSize(426, 240) << QPoint(0, 0);
    QTest::newRow("234x144, fits as it is")
        << QSize(234, 144) << "1" << 0 << QSize(234, 144) << QSize(234, 144) << QPoint(0, 0);
    QTest::newRow("720x576 with 16:9 pixels")
        << QSize(720, 576) << "64/45" << 0 << QSize(240, 135) << QSize(720, 576) << QPoint(0, 0);
    QTest::newRow("320x240 stating no pixel shape")
        << QSize(320, 240) << "0/1" << 0 << QSize(193, 145) << QSize(320, 240) << QPoint(0, 0);
    QTest::newRow("640x360 held on its side")
        << QSize(640, 360) << "1" << 90 << QSize(82, 145) << QSize(360, 640) << QPoint(0, 1);
  }
  void theScreenGetsAFittedPictureAndASnapshotTheWholeFrame() {
    QFETCH(QSize, stored);
    QFETCH(QString, pixelShape);
    QFETCH(int, rotate);
    QFETCH(QSize, screen);
    QFETCH(QSize, whole);
    QFETCH(QPoint, brightQuarter);
    QString error;
    QString file = Path(QString("quarter%1x%2.mp4").arg(stored.width()).arg(stored.height()));
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i",
                                     QString("color=black:s=%1x%2:r=25:d=0.2,drawbox=x=0:y=0:w=iw/2:h=ih/2:color=white:"
                                             "t=fill,setsar=%3")
                                         .arg(stored.width())
                                         .arg(stored.height())
                                         .arg(pixelShape),
                                     "-pix_fmt", "yuv420p", file},
                                    &error),
             qPrintable(error));
    if (rotate != 0) {
      const QString turned = Path(QString("turned%1.mp4").arg(rotate));
      QVERIFY2(testsupport::MakeTurnedCopy(file, turned, rotate, &error), qPrintable(error));
      file = turned;
    }
    QVERIFY2(OpenNow(file.toStdString(), true), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return rec_.pictures > 0; }));
    const engine::TFrameRGB shown = player_->ScreenPicture();
    const engine::TFrameRGB snapshot = player_->CurrentFrame();
    QCOMPARE(QSize(shown.Width, shown.Height), screen);
    QCOMPARE(shown.Pixels.size(), size_t(screen.width()) * screen.height() * 3);
    QCOMPARE(shown.PixelAspectNum, shown.PixelAspectDen);
    QCOMPARE(QSize(snapshot.Width, snapshot.Height), whole);
    QCOMPARE(snapshot.Pixels.size(), size_t(whole.width()) * whole.height() * 3);
    if (pixelShape == "64/45") QCOMPARE(QPoint(snapshot.PixelAspectNum, snapshot.PixelAspectDen), QPoint(64, 45));
    if (pixelShape == "0/1") QCOMPARE(QPoint(snapshot.PixelAspectNum, snapshot.PixelAspectDen), QPoint(1, 1));
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 2; ++column) {
        const bool bright = QPoint(column, row) == brightQuarter;
        QVERIFY2(QuarterBright(shown, column, row) == bright, qPrintable(QString("screen %1,%2").arg(column).arg(row)));
        QVERIFY2(QuarterBright(snapshot, column, row) == bright,
                 qPrintable(QString("whole %1,%2").arg(column).arg(row)));
      }
    }
    if (screen == whole) QVERIFY(shown.Pixels == snapshot.Pixels);
    // The picture handed out for a snapshot written elsewhere outlives the file's playback.
    const std::shared_ptr<const engine::ShownPicture> held = player_->CurrentPicture();
    QVERIFY(held);
    player_->Stop();
    const engine::TFrameRGB later = engine::FullSizePicture(*held);
    QCOMPARE(QSize(later.Width, later.Height), whole);
    QVERIFY(later.Pixels == snapshot.Pixels);
  }

  // The picture may end well before the sound (a recording whose camera stopped first): a seek
  // between the two ends shows the picture's last frame, and the sound plays on from there.
  void aSeekPastThePicturesEndShowsItsLastFrame_data() { AddContainerRows(); }
  void aSeekPastThePicturesEndShowsItsLastFrame() {
    QFETCH(QString, container);
    const QString file = Path("shortpicture." + container);
    QString error;
    QVERIFY2(MakeNumberedClip(file, &error, 1, Tone(3)), qPrintable(error));  // frames 0 to 24, sound to 3 s
    QVERIFY2(OpenNow(file.toStdString(), true), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return rec_.pictures > 0; }));
    player_->Seek(500'000, 0, true);
    QCOMPARE(FrameNumber(player_->CurrentFrame()), 13);
    player_->Seek(1'800'000, 0, true);
    QVERIFY(Pump([&] { return !rec_.positions.empty() && rec_.positions.back() == 1'800'000; }));
    QCOMPARE(FrameNumber(player_->CurrentFrame()), 24);
    QCOMPARE(FrameNumber(player_->ScreenPicture()), 24);
    QVERIFY(player_->Paused());
    QVERIFY(!rec_.Saw(TPlayState::psEnd));
    // Played from there, the sound runs to its end before the end is reported.
    player_->Resume();
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QVERIFY2(rec_.positions.back() > 2'800'000, qPrintable(QString::number(rec_.positions.back())));
    QCOMPARE(FrameNumber(player_->CurrentFrame()), 24);
  }

  void seeksShowTheFirstFrameAtOrAfterTheTarget_data() { AddContainerRows(); }
  void seeksShowTheFirstFrameAtOrAfterTheTarget() {
    QFETCH(QString, container);
    const QString file = Path("numbered." + container);
    QString error;
    QVERIFY2(MakeNumberedClip(file, &error), qPrintable(error));
    QVERIFY2(OpenNow(file.toStdString(), true), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width > 0; }));
    QCOMPARE(FrameNumber(player_->CurrentFrame()), 0);
    const struct {
      int64_t target;
      int frame;
    } cases[] = {{200'000, 5}, {1'000'000, 25}, {2'000'000, 50}, {1'010'000, 26}, {0, 0}, {2'280'000, 57}, {40'000, 1}};
    for (const auto& c : cases) {
      player_->Seek(c.target, 0, true);
      QVERIFY(Pump([&] { return !rec_.positions.empty(); }));
      QVERIFY2(FrameNumber(player_->CurrentFrame()) == c.frame,
               qPrintable(QString("asked %1 us, shown frame %2, expected %3")
                              .arg(c.target)
                              .arg(FrameNumber(player_->CurrentFrame()))
                              .arg(c.frame)));
    }
    // Played to the end, the rewind shows the first frame again and holds it.
    RewindAtTheEnd();
    player_->Seek(2'800'000, 0, true);
    player_->Resume();
    QVERIFY(Pump([&] { return *endCount_ == 1 && player_->Paused() && FrameNumber(player_->CurrentFrame()) == 0; }));
  }

  void aFailedRewindHoldsTheLastPictureAndReportsTheEndOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated MPEG") << "truncated";
    QTest::newRow("raw H.264 stream") << "h264";
    QTest::newRow("file emptied while open") << "emptied";
  }
  void aFailedRewindHoldsTheLastPictureAndReportsTheEndOnce() {
    QFETCH(QString, kind);
    QString error;
    QString file;
    if (kind == "h264") {
      file = Path("raw.h264");
      QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=128x96:r=25:d=1", "-pix_fmt", "yuv420p", file},
                                      &error),
               qPrintable(error));
    } else {
      file = Path(kind + ".mpg");
      QVERIFY2(testsupport::MakeClip(file, 2, 320, 240, "25", true, &error), qPrintable(error));
      if (kind == "truncated") QVERIFY(QFile::resize(file, QFileInfo(file).size() * 6 / 10));
    }
    RewindAtTheEnd();
    QVERIFY2(OpenNow(file.toStdString(), true), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width > 0; }));
    if (kind == "emptied") QVERIFY(QFile::resize(file, 0));
    player_->Resume();
    QVERIFY(Pump([&] { return *endCount_ >= 1 && player_->Paused(); }));
    PumpFor(1500ms);
    QCOMPARE(*endCount_, 1);
    QVERIFY(player_->Paused());
    QVERIFY(player_->IsOpen());
    QVERIFY(player_->CurrentFrame().Width > 0);
    // A click on the slider of a file without a duration: at most one more end, then held again.
    player_->Pause();
    player_->Seek(0, 0, false);
    player_->Resume();
    PumpFor(1500ms);
    QVERIFY(*endCount_ <= 2);
    QVERIFY(player_->Paused() || *endCount_ == 1);
    QVERIFY(player_->CurrentFrame().Width > 0);
  }

  void rotatedVideoIsShownUpright_data() {
    QTest::addColumn<int>("rotate");  // the tag the file is written with
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner");  // where the stored picture's top-left block ends up
    QTest::newRow("90") << 90 << QSize(48, 64) << QPoint(0, 63);
    QTest::newRow("180") << 180 << QSize(64, 48) << QPoint(63, 47);
    QTest::newRow("270") << 270 << QSize(48, 64) << QPoint(47, 0);
    QTest::newRow("none") << 0 << QSize(64, 48) << QPoint(0, 0);
  }
  void rotatedVideoIsShownUpright() {
    QFETCH(int, rotate);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);
    QString error;
    const QString plain = Path("corner.mp4");
    if (!QFile::exists(plain)) {
      QVERIFY2(testsupport::RunFfmpeg(
                   {"-f", "lavfi", "-i", "color=black:s=64x48:r=25:d=0.4,drawbox=x=0:y=0:w=16:h=12:color=white:t=fill",
                    "-pix_fmt", "yuv420p", plain},
                   &error),
               qPrintable(error));
    }
    const QString file = Path(QString("rotated%1.mp4").arg(rotate));
    QVERIFY2(testsupport::MakeTurnedCopy(plain, file, rotate, &error), qPrintable(error));
    QVERIFY2(OpenNow(file.toStdString(), true), player_->LastErrMsg.c_str());
    QCOMPARE(QSize(rec_.opened.back().width, rec_.opened.back().height), size);
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width > 0; }));
    const engine::TFrameRGB f = player_->CurrentFrame();
    QCOMPARE(QSize(f.Width, f.Height), size);
    auto bright = [&](int x, int y) { return f.Pixels[(size_t(y) * f.Width + x) * 3] > 128; };
    for (int y : {0, f.Height - 1})
      for (int x : {0, f.Width - 1}) QCOMPARE(bright(x, y), QPoint(x, y) == corner);
  }

  // The picture demuxer opens its file again by name, without options.
  void opensAPicture() {
    const QString picture = Path("folder.jpg");
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=332x198", "-frames:v", "1", picture}));
    QVERIFY2(OpenNow(picture.toStdString(), true), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width == 332 && player_->CurrentFrame().Height == 198; }));
    QVERIFY(HasDetail(player_->CurrentFrame()));
  }

  // Broadcast recordings switch between 5.1 and stereo inside one sound stream.
  void soundThatChangesItsChannelsOnTheWayPlaysToTheEnd_data() {
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<bool>("picture");
    QTest::newRow("5.1 then stereo, sound only") << QList<int>{6, 2} << false;
    QTest::newRow("stereo, 5.1, stereo in a TS with picture") << QList<int>{2, 6, 2} << true;
  }
  void soundThatChangesItsChannelsOnTheWayPlaysToTheEnd() {
    QFETCH(QList<int>, channels);
    QFETCH(bool, picture);
    QByteArray joined;
    for (const int n : channels) {
      const QString part = Path(QString("part%1.ac3").arg(n));
      QVERIFY(testsupport::RunFfmpeg(
          {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", QString::number(n), "-c:a", "ac3", part}));
      QFile f(part);
      QVERIFY(f.open(QIODevice::ReadOnly));
      joined += f.readAll();
    }
    QString file = Path("switching.ac3");
    {
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(out.write(joined), joined.size());
    }
    if (picture) {
      const QString ts = Path("switching.ts");
      QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1.5", "-i", file,
                                      "-c:v", "mpeg2video", "-c:a", "copy", "-f", "mpegts", ts}));
      file = ts;
    }
    QVERIFY2(OpenNow(file.toStdString(), false), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QVERIFY(player_->SoundOutputOpen());
    QVERIFY2(rec_.positions.back() >= int64_t{channels.size()} * 500'000 - 100'000,
             qPrintable(QString::number(rec_.positions.back())));
  }

  void aPipeIsRefusedWithoutWaiting() {
    const QString fifo = Path("pipe.mp4");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the open wait for a writer, this one comes after a while and lets it fail.
    std::atomic<bool> done{false};
    std::atomic<bool> hadToRelease{false};
    std::thread rescue([&] {
      for (int i = 0; i < 200 && !done.load(); ++i) std::this_thread::sleep_for(50ms);
      if (done.load()) return;
      hadToRelease.store(true);
      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    const bool opened = OpenNow(fifo.toStdString(), true);
    done.store(true);
    rescue.join();
    QVERIFY(!opened);
    QVERIFY(!hadToRelease.load());
    QVERIFY2(QString::fromStdString(player_->LastErrMsg).contains("not a regular file"), player_->LastErrMsg.c_str());
    QVERIFY(!player_->IsOpen());
  }

  void soundLeavesSignalsAlone() {
    QVERIFY(OpenNow(shortClip_.toStdString(), false));
    QVERIFY(Pump([&] { return player_->SoundOutputOpen(); }));
    QVERIFY(engine::SdlAudioUsers() >= 1);
    QVERIFY(testsupport::TerminationHandlers() == handlersAtStart_);
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    player_->Stop();
    // The player's hold on SDL ends with its thread; SDL is gone with the last one.
    QCOMPARE(engine::SdlAudioUsers(), 0);
    QCOMPARE(SDL_WasInit(0), Uint32{0});
    QVERIFY(testsupport::TerminationHandlers() == handlersAtStart_);
  }

  // Run in a child process by aFailureWhilePlayingStopsTheFileAndEndsWaitingSeeks.
  void memoryLimitedChild() {
    const QByteArray file = qgetenv("ZANTIV_PLAYER_LIMITED_FILE");
    if (file.isEmpty()) QSKIP("runs only as the child of another test");
    // A seek that never returns ends the child with SIGALRM.
    alarm(30);
    // The player's notifications are held here, not run, so that the failure does not stop the
    // player before the seeks below are asked for.
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> held;
    auto player = std::make_unique<TFFPlayer>([&](std::function<void()> notification) {
      std::lock_guard lock(mutex);
      held.push_back(std::move(notification));
      posted.notify_all();
    });
    Recorder rec;
    rec.Attach(*player);
    // Once the file and its decoder (with its threads) are open, before its first picture: room
    // for the packet, none for the decoded picture.
    bool limited = false;
    player->OnFileOpen = [&](int64_t, int, int, int&, int&) {
      std::ifstream status("/proc/self/status");
      std::string line;
      rlim_t data = 0;
      while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0) data = std::stoull(line.substr(7)) * 1024;
      const rlimit limit{data + 16u * 1024 * 1024, data + 16u * 1024 * 1024};
      limited = data > 0 && setrlimit(RLIMIT_DATA, &limit) == 0;
    };
    QVERIFY2(player->Open(file.toStdString(), true), player->LastErrMsg.c_str());
    // The open's end is the first thing told: taking it sets the limit and lets the thread play.
    std::function<void()> opened;
    {
      std::unique_lock lock(mutex);
      QVERIFY(posted.wait_for(lock, kPatience, [&] { return !held.empty(); }));
      QCOMPARE(held.size(), size_t{1});
      opened = std::move(held.front());
      held.clear();
    }
    opened();
    QVERIFY2(player->IsOpen(), player->LastErrMsg.c_str());
    QVERIFY(limited);
    // Asked while the player's thread may still be running, and once it has ended for sure.
    player->Seek(0, 0, true);
    {
      std::unique_lock lock(mutex);
      QVERIFY(posted.wait_for(lock, kPatience, [&] { return !held.empty(); }));
    }
    player->Seek(10'000, 0, true);
    QVERIFY(player->IsOpen());
    std::deque<std::function<void()>> toRun;
    {
      std::lock_guard lock(mutex);
      toRun.swap(held);
    }
    for (auto& notification : toRun) notification();
    QVERIFY(!player->IsOpen());
    QVERIFY2(QString::fromStdString(player->LastErrMsg).contains("out of memory"), player->LastErrMsg.c_str());
    QCOMPARE(rec.states.back(), TPlayState::psStop);
    player.reset();
  }
  void aFailureWhilePlayingStopsTheFileAndEndsWaitingSeeks() {
    if (testsupport::kSanitizedBuild) QSKIP("the sanitizers' allocators do not run under a data limit");
    const QString file = Path("huge.mkv");
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "color=gray:s=4096x4096:r=25:d=0.04", "-c:v", "png",
                                     "-pix_fmt", "rgb24", "-frames:v", "1", file},
                                    &error),
             qPrintable(error));
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<std::string> args = {self.toStdString(), "memoryLimitedChild"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ZANTIV_PLAYER_LIMITED_FILE=" + file.toStdString()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    QCOMPARE(posix_spawn(&pid, self.constData(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    QVERIFY2(WIFEXITED(status), qPrintable(QString("the child ended by signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  void muteSurvivesAnotherFile() {
    player_->SetMute(true);
    QVERIFY(OpenNow(shortClip_.toStdString(), false));
    QVERIFY(player_->Mute());
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    player_->SetMute(false);
    QVERIFY(!player_->Mute());
  }
};

QTEST_GUILESS_MAIN(TestFFPlayer)
#include "tst_ff_player.moc"
