// The preview player on real files, without a display; the sound goes to SDL's dummy driver (or
// to no device at all), so no sound card is needed. Notifications are pumped through a queue.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "engine/FFPlayer.h"
#include "engine/NotificationQueue.h"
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

}  // namespace

class TestFFPlayer : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString clip_, shortClip_, sound_, silentPicture_;
  std::unique_ptr<engine::NotificationQueue> queue_;
  std::unique_ptr<TFFPlayer> player_;
  Recorder rec_;

  QString Path(const QString& name) const { return dir_.filePath(name); }
  bool Pump(const std::function<bool()>& done) { return queue_->RunUntil(done, kPatience); }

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
    QVERIFY2(player_->Open(clip_.toStdString(), true), player_->LastErrMsg.c_str());
    // The file-open notification comes from inside Open, before anything is pumped.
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
    QVERIFY2(player_->Open(Path(file).toStdString(), false), player_->LastErrMsg.c_str());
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
    QVERIFY(player_->Open(shortClip_.toStdString(), false));
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    QVERIFY(!player_->SoundOutputOpen());
    QVERIFY(player_->CurrentFrame().Width > 0);
    QVERIFY(rec_.positions.back() >= 500'000);
  }

  void seekWhilePausedShowsTheTargetAndStaysPaused() {
    QVERIFY(player_->Open(clip_.toStdString(), true));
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
    QVERIFY(player_->Open(shortClip_.toStdString(), true));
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
    QVERIFY(player_->Open(clip_.toStdString(), false));
    player_->Pause();
    player_->Pause();
    player_->Resume();
    player_->Resume();
    QVERIFY(Pump([&] { return rec_.states.size() >= 3; }));
    queue_->RunPending();
    QCOMPARE(rec_.states, (std::vector<TPlayState>{TPlayState::psPlay, TPlayState::psPause, TPlayState::psResume}));
  }

  void stopReportsAtOnceAndDropsWhatIsQueued() {
    QVERIFY(player_->Open(clip_.toStdString(), false));
    // Wait until the player thread has posted, then stop without running what it posted.
    QTest::qWait(300);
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
    QVERIFY(player_->Open(clip_.toStdString(), false));
    QVERIFY(Pump([&] { return !rec_.positions.empty(); }));
    QVERIFY(player_->Open(silentPicture_.toStdString(), true));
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
    QVERIFY(!player_->Open(Path(name).toStdString(), true));
    QVERIFY(!player_->LastErrMsg.empty());
    QVERIFY(rec_.opened.empty());
    QVERIFY(!player_->IsOpen());
    QCOMPARE(player_->CurrentFrame().Width, 0);
  }

  // The picture demuxer opens its file again by name, without options; a pipe in a file's place
  // is refused at once instead of waited on.
  void opensAPictureAndRefusesAPipeAtOnce() {
    const QString picture = Path("folder.jpg");
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1", picture}));
    QVERIFY2(player_->Open(picture.toStdString(), true), player_->LastErrMsg.c_str());
    QVERIFY(Pump([&] { return player_->CurrentFrame().Width == 320 && player_->CurrentFrame().Height == 240; }));
    QVERIFY(HasDetail(player_->CurrentFrame()));

    const QString pipe = Path("pipe.mp4");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(!player_->Open(pipe.toStdString(), true));
    QVERIFY2(QString::fromStdString(player_->LastErrMsg).contains("not a regular file"), player_->LastErrMsg.c_str());
    QVERIFY(!player_->IsOpen());
  }

  void muteSurvivesAnotherFile() {
    player_->SetMute(true);
    QVERIFY(player_->Open(shortClip_.toStdString(), false));
    QVERIFY(player_->Mute());
    QVERIFY(Pump([&] { return rec_.Saw(TPlayState::psEnd); }));
    player_->SetMute(false);
    QVERIFY(!player_->Mute());
  }
};

QTEST_GUILESS_MAIN(TestFFPlayer)
#include "tst_ff_player.moc"
