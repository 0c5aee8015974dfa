// Playing the completion chime through SDL2's audio, on its silent driver: the program's own
// WAVE file plays, a missing or unreadable file is refused.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include <SDL.h>

#include "engine/common/SdlAudio.h"
#include "platform/SoundPlayer.h"
#include "support/SignalHandlers.h"

class TestSoundPlayer : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { qputenv("SDL_AUDIODRIVER", "dummy"); }

  void playsOnlyReadableWaveFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plays");
    QTest::newRow("the program's chime") << QString(qgetenv("ZANTIV_SOURCE_DIR") + "/data/sounds/ring001.wav") << true;
    QTest::newRow("missing") << dir_.filePath("none.wav") << false;
    QTest::newRow("not a WAVE file") << dir_.filePath("text.wav") << false;
    QTest::newRow("a folder") << dir_.path() << false;
    QTest::newRow("empty path") << QString() << false;
  }
  void playsOnlyReadableWaveFiles() {
    QFile text(dir_.filePath("text.wav"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("RIFF but not really a wave file");
    text.close();
    QFETCH(QString, path);
    QTEST(platform::PlayWaveAsync(path), "plays");
  }

  void aNewSoundTakesOverFromOneStillPlaying() {
    const QString chime = qgetenv("ZANTIV_SOURCE_DIR") + "/data/sounds/ring001.wav";
    QVERIFY(platform::PlayWaveAsync(chime));
    QVERIFY(platform::PlayWaveAsync(chime));
    // The first one's hold on SDL went with it; the last one lets go when its timer ends.
    QCOMPARE(engine::SdlAudioUsers(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(engine::SdlAudioUsers(), 0, 5000);
  }

  void holdsSdlOnlyWhilePlayingAndLeavesSignalsAlone() {
    const auto before = testsupport::TerminationHandlers();
    const QString chime = qgetenv("ZANTIV_SOURCE_DIR") + "/data/sounds/ring001.wav";
    QVERIFY(platform::PlayWaveAsync(chime));
    QCOMPARE(engine::SdlAudioUsers(), 1);
    QVERIFY(SDL_WasInit(SDL_INIT_AUDIO) != 0);
    QVERIFY(testsupport::TerminationHandlers() == before);
    // Another user (the preview player) comes and goes while the chime plays: SDL stays up.
    {
      engine::SdlAudioUse player;
      QVERIFY(player.ok());
      QCOMPARE(engine::SdlAudioUsers(), 2);
    }
    QVERIFY(SDL_WasInit(SDL_INIT_AUDIO) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(engine::SdlAudioUsers(), 0, 5000);
    QCOMPARE(SDL_WasInit(0), Uint32{0});
    QVERIFY(testsupport::TerminationHandlers() == before);
  }
};

QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "tst_sound_player.moc"
