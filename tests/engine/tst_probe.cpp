// The probe that runs when files are added, and the check of the linked libraries.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/AVLibrary.h"
#include "engine/TAVProbe.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

using engine::TAVProbe;

class TestProbe : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString clip_;

  QString Path(const QString& name) const { return dir_.filePath(name); }
  void WriteText(const QString& name, const QByteArray& text) {
    QFile f(Path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_QUIET);
    QVERIFY(dir_.isValid());
    clip_ = Path("clip.mp4");
    QString error;
    QVERIFY2(testsupport::MakeClip(clip_, 1.5, 160, 120, "25", true, &error), qPrintable(error));
  }

  void linkedLibrariesMatchTheHeaders() {
    std::string error = "stale";
    QVERIFY(engine::CheckAVLibraries(error));
    QVERIFY(error.empty());
  }

  // Only a different major version is a mismatch; the message names the library and both versions.
  void versionComparison_data() {
    QTest::addColumn<unsigned>("compiled");
    QTest::addColumn<unsigned>("linked");
    QTest::addColumn<QString>("error");
    QTest::newRow("same") << unsigned(AV_VERSION_INT(59, 37, 100)) << unsigned(AV_VERSION_INT(59, 37, 100)) << "";
    QTest::newRow("newer minor") << unsigned(AV_VERSION_INT(59, 37, 100)) << unsigned(AV_VERSION_INT(59, 39, 101)) << "";
    QTest::newRow("newer major") << unsigned(AV_VERSION_INT(59, 37, 100)) << unsigned(AV_VERSION_INT(60, 3, 100))
                                 << "libavcodec 60.3.100 is loaded, but the program was built for 59.37.100";
    QTest::newRow("older major") << unsigned(AV_VERSION_INT(59, 37, 100)) << unsigned(AV_VERSION_INT(58, 134, 100))
                                 << "libavcodec 58.134.100 is loaded, but the program was built for 59.37.100";
  }

  void versionComparison() {
    QFETCH(unsigned, compiled);
    QFETCH(unsigned, linked);
    QFETCH(QString, error);
    std::string message = "stale";
    const bool same = engine::CompareLibraryVersions(
        {{"libavutil", AV_VERSION_INT(57, 28, 100), AV_VERSION_INT(57, 28, 100)}, {"libavcodec", compiled, linked}},
        message);
    QCOMPARE(same, error.isEmpty());
    QCOMPARE(QString::fromStdString(message), error);
  }

  void reportsDurationSizeAndStreams() {
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(clip_.toStdString(), ""), probe.LastErrMsg.c_str());
    QVERIFY2(qAbs(probe.FileStreamInfo.Duration - 1500000) < 60000, qPrintable(QString::number(probe.FileStreamInfo.Duration)));
    QCOMPARE(probe.FileSize, QFileInfo(clip_).size());
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 1);
    QCOMPARE(probe.FileStreamInfo.AudioStreams, 1);
    QVERIFY(probe.LastErrMsg.empty());
  }

  void forcedFormatIsUsed() {
    TAVProbe probe;
    QVERIFY(!probe.LoadFile(clip_.toStdString(), "nosuchformat"));
    QVERIFY(QString::fromStdString(probe.LastErrMsg).contains("nosuchformat"));
    QVERIFY2(probe.LoadFile(clip_.toStdString(), "mp4"), probe.LastErrMsg.c_str());
  }

  void unknownDurationIsZero() {
    const QString raw = Path("raw.h264");
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:duration=1", "-c:v", "libx264", "-f", "h264", raw}));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(raw.toStdString(), ""), probe.LastErrMsg.c_str());
    QVERIFY(probe.FileStreamInfo.Duration <= 0);
    QCOMPARE(probe.FileSize, QFileInfo(raw).size());
  }

  void coverArtIsNoVideo() {
    const QString mp3 = Path("cover.mp3");
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i", "testsrc2=size=64x64:duration=0.04",
                                    "-map", "0", "-map", "1", "-c:v", "png", "-disposition:v", "attached_pic", "-frames:v", "1", mp3}));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(mp3.toStdString(), ""), probe.LastErrMsg.c_str());
    QCOMPARE(probe.FileStreamInfo.AudioStreams, 1);
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 0);
  }

  // Files that are no media, and lists that would make the probe open other files.
  void refusesWhatIsNoMedia_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << "notes.txt" << QByteArray("Shopping list\nmilk\nbread\n");
    QTest::newRow("random bytes") << "blob.bin" << QByteArray(4096, '\x17');
    QTest::newRow("empty") << "empty.avi" << QByteArray();
    QTest::newRow("concat list") << "list.ffconcat" << QByteArray("ffconcat version 1.0\nfile clip.mp4\n");
    QTest::newRow("hls playlist") << "list.m3u8" << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.5,\nclip.mp4\n#EXT-X-ENDLIST\n");
    QTest::newRow("subtitles only") << "words.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
  }

  void refusesWhatIsNoMedia() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    WriteText(name, content);
    TAVProbe probe;
    QVERIFY(!probe.LoadFile(Path(name).toStdString(), ""));
    QVERIFY2(QString::fromStdString(probe.LastErrMsg).contains(Path(name)), probe.LastErrMsg.c_str());
  }

  // A name that reads as a numbered picture sequence would make FFmpeg open the numbered
  // files beside it; only the named file itself may be read.
  void opensNoOtherFileThanTheNamedOne() {
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64", "-frames:v", "1", Path("pic1.png")}));
    QVERIFY(QFile::copy(Path("pic1.png"), Path("pic%d.png")));
    TAVProbe probe;
    QVERIFY(!probe.LoadFile(Path("pic%d.png").toStdString(), ""));
    QVERIFY2(probe.LoadFile(Path("pic1.png").toStdString(), ""), probe.LastErrMsg.c_str());
  }

  void missingFileIsRefused() {
    TAVProbe probe;
    QVERIFY(!probe.LoadFile(Path("gone.mp4").toStdString(), ""));
    QVERIFY(!probe.LastErrMsg.empty());
    QCOMPARE(probe.FileSize, int64_t(0));
  }

  void namesWithColonsAreFiles() {
    const QString odd = Path("http:odd name.mp4");
    QVERIFY(QFile::copy(clip_, odd));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(odd.toStdString(), ""), probe.LastErrMsg.c_str());
  }
};

QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
