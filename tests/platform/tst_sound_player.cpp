// Playing the completion chime through SDL2's audio, on its silent driver: the program's own
// WAVE file plays, a missing or unreadable file is refused.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/SoundPlayer.h"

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
    QTest::qWait(1600);  // the device of the last one is closed on its timer
  }
};

QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "tst_sound_player.moc"
