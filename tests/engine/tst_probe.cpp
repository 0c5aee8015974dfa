// The probe that runs when files are added, the readers that run it on many files at once, and
// the check of the linked libraries.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/AVLibrary.h"
#include "engine/media/ParallelProbe.h"
#include "engine/media/TAVProbe.h"
#include "support/SlowShare.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

using engine::TAVProbe;

namespace {

// Calls posted from the readers' threads, run on the test's thread when it pumps them, as a
// window's event loop runs them.
class PostedCalls {
 public:
  engine::Dispatcher dispatcher() {
    return [this](std::function<void()> call) {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(std::move(call));
    };
  }
  // Runs what has been posted until `done` holds or `seconds` have passed; true when it holds.
  bool pumpUntil(const std::function<bool()>& done, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (!runOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void runAll() {
    while (runOne()) {
    }
  }

 private:
  bool runOne() {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (calls_.empty()) return false;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
    return true;
  }
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace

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
    QTest::newRow("newer minor") << unsigned(AV_VERSION_INT(59, 37, 100)) << unsigned(AV_VERSION_INT(59, 39, 101))
                                 << "";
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
    QVERIFY2(qAbs(probe.FileStreamInfo.Duration - 1500000) < 60000,
             qPrintable(QString::number(probe.FileStreamInfo.Duration)));
    QCOMPARE(probe.FileSize, QFileInfo(clip_).size());
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 1);
    QCOMPARE(probe.FileStreamInfo.AudioStreams, 1);
    QCOMPARE(probe.FileStreamInfo.VideoWidth, 160);
    QCOMPARE(probe.FileStreamInfo.VideoHeight, 120);
    QCOMPARE(probe.FileStreamInfo.VideoFrameRate, 25.0);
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
    QVERIFY(testsupport::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc2=size=160x120:duration=1", "-c:v", "libx264", "-f", "h264", raw}));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(raw.toStdString(), ""), probe.LastErrMsg.c_str());
    QVERIFY(probe.FileStreamInfo.Duration <= 0);
    QCOMPARE(probe.FileSize, QFileInfo(raw).size());
  }

  void coverArtIsNoVideo() {
    const QString mp3 = Path("cover.mp3");
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i",
                                    "testsrc2=size=64x64:duration=0.04", "-map", "0", "-map", "1", "-c:v", "png",
                                    "-disposition:v", "attached_pic", "-frames:v", "1", mp3}));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(mp3.toStdString(), ""), probe.LastErrMsg.c_str());
    QCOMPARE(probe.FileStreamInfo.AudioStreams, 1);
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 0);
    QCOMPARE(probe.FileStreamInfo.VideoWidth, 0);  // the cover is no picture to convert
  }

  // Files that are no media, and lists that would make the probe open other files.
  void refusesWhatIsNoMedia_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << "notes.txt" << QByteArray("Shopping list\nmilk\nbread\n");
    QTest::newRow("random bytes") << "blob.bin" << QByteArray(4096, '\x17');
    QTest::newRow("empty") << "empty.avi" << QByteArray();
    QTest::newRow("concat list") << "list.ffconcat" << QByteArray("ffconcat version 1.0\nfile clip.mp4\n");
    QTest::newRow("hls playlist") << "list.m3u8"
                                  << QByteArray(
                                         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.5,\nclip.mp4\n#EXT-X-ENDLIST\n");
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

  // A name that reads as a numbered picture sequence is still the one picture it names: the
  // numbered file beside it is not read (any other file a demuxer asks for is refused, which
  // would fail the probe), and the named one is not turned away.
  void opensNoOtherFileThanTheNamedOne() {
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64", "-frames:v", "1", Path("pic1.png")}));
    QVERIFY(QFile::copy(Path("pic1.png"), Path("pic%d.png")));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(Path("pic%d.png").toStdString(), ""), probe.LastErrMsg.c_str());
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 1);
    QCOMPARE(probe.FileSize, QFileInfo(Path("pic%d.png")).size());
    QVERIFY2(probe.LoadFile(Path("pic1.png").toStdString(), ""), probe.LastErrMsg.c_str());
  }

  // Pictures are read by demuxers that open their file again by name, without options; each is
  // described as one picture of video (or refused with a reason), never a crash.
  void picturesAreStillVideo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoding");
    QTest::newRow("jpeg") << "folder.jpg" << QStringList{};
    QTest::newRow("png") << "cover.png" << QStringList{};
    QTest::newRow("tga") << "art.tga" << QStringList{};
    QTest::newRow("gif, three pictures") << "anim.gif" << QStringList{"-frames:v", "3"};
    QTest::newRow("bmp") << "scan.bmp" << QStringList{};
  }

  void picturesAreStillVideo() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoding);
    const QString path = Path(name);
    const QStringList frames = encoding.isEmpty() ? QStringList{"-frames:v", "1"} : encoding;
    QVERIFY(testsupport::RunFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=332x198:rate=10"} + frames +
                                   QStringList{path}));
    TAVProbe probe;
    QVERIFY2(probe.LoadFile(path.toStdString(), ""), probe.LastErrMsg.c_str());
    QCOMPARE(probe.FileStreamInfo.VideoStreams, 1);
    QCOMPARE(probe.FileStreamInfo.AudioStreams, 0);
    QCOMPARE(probe.FileSize, QFileInfo(path).size());
  }

  // What is in the way of reading a file, said so that the user can act on it.
  void namesWhyAFileCannotBeRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << "empty"
                                << "the file is empty";
    QTest::newRow("pipe") << "pipe"
                          << "not a regular file";
    QTest::newRow("device") << "device"
                            << "not a regular file";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
  }

  void namesWhyAFileCannotBeRead() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = Path(kind + ".mp4");
    if (kind == "empty") {
      WriteText(kind + ".mp4", QByteArray());
    } else if (kind == "pipe") {
      QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
      path = "/dev/zero";
    } else if (kind == "folder") {
      QVERIFY(QDir().mkdir(path));
    }
    TAVProbe probe;
    QVERIFY(!probe.LoadFile(path.toStdString(), ""));
    const QString message = QString::fromStdString(probe.LastErrMsg);
    QVERIFY2(message.contains(path) && message.contains("Opening the file") && message.contains(reason),
             qPrintable(message));
    QVERIFY2(!message.contains("Invalid argument") && !message.contains("not supported"), qPrintable(message));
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

  // Many files on several readers: every entry comes back once, in the list's order, with what
  // reading it found; only regular files are opened.
  void readersDeliverTheListInOrder() {
    QVERIFY(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", Path("tone.wav")}));
    WriteText("words.txt", "no media here\n");
    QVERIFY(QDir().mkpath(Path("a folder.mp4")));
    if (!QFileInfo::exists(Path("queue.mp4")))
      QCOMPARE(mkfifo(QFile::encodeName(Path("queue.mp4")).constData(), 0600), 0);
    const QStringList kinds{"clip.mp4", "tone.wav", "words.txt", "gone.mp4", "a folder.mp4", "queue.mp4"};
    std::vector<std::string> files;
    QStringList expected;
    for (int i = 0; i < 90; ++i) {
      expected << Path(kinds[(i * 7) % kinds.size()]);
      files.push_back(expected.last().toStdString());
    }
    PostedCalls posted;
    std::vector<engine::ProbedFile> delivered;
    int deliveries = 0;
    engine::ParallelProbe readers(files, 4, posted.dispatcher(), [&](std::vector<engine::ProbedFile>& read) {
      ++deliveries;
      for (engine::ProbedFile& f : read) delivered.push_back(std::move(f));
    });
    QVERIFY(posted.pumpUntil([&] { return delivered.size() >= files.size(); }));
    posted.runAll();
    QCOMPARE(delivered.size(), files.size());
    QVERIFY(deliveries >= 1);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const engine::ProbedFile& f = delivered[i];
      const QString name = QFileInfo(expected[int(i)]).fileName();
      QCOMPARE(QString::fromStdString(f.path), expected[int(i)]);
      QCOMPARE(f.isFile, name == "clip.mp4" || name == "tone.wav" || name == "words.txt");
      QCOMPARE(f.readable, name == "clip.mp4" || name == "tone.wav");
      if (name == "clip.mp4") {
        QCOMPARE(f.probe.FileStreamInfo.VideoStreams, 1);
        QCOMPARE(f.probe.FileSize, QFileInfo(clip_).size());
        QVERIFY(qAbs(f.probe.FileStreamInfo.Duration - 1500000) < 60000);
      }
      if (name == "words.txt") QVERIFY2(!f.probe.LastErrMsg.empty(), qPrintable(name));
    }
  }

  // Once cancelled, nothing more is delivered, not even what was posted before; the readers
  // stop, and the reading under way is broken off.
  void cancelledReadersDeliverNothingMore() {
    std::vector<std::string> files(400, clip_.toStdString());
    PostedCalls posted;
    std::size_t delivered = 0;
    auto readers = std::make_unique<engine::ParallelProbe>(
        files, 4, posted.dispatcher(), [&](std::vector<engine::ProbedFile>& read) { delivered += read.size(); });
    QVERIFY(posted.pumpUntil([&] { return delivered > 0; }));
    readers->Cancel();
    const std::size_t atCancel = delivered;
    readers.reset();
    posted.runAll();
    QCOMPARE(delivered, atCancel);
    QVERIFY(delivered < files.size());

    std::atomic<bool> cancelled{true};
    TAVProbe probe;
    QVERIFY(!probe.LoadFile(clip_.toStdString(), "", &cancelled));
    QVERIFY2(QString::fromStdString(probe.LastErrMsg).contains("cancelled"), probe.LastErrMsg.c_str());
    cancelled = false;
    QVERIFY2(probe.LoadFile(clip_.toStdString(), "", &cancelled), probe.LastErrMsg.c_str());
  }

  // The owner goes while every reader waits on a share that holds its opens: it does not wait
  // for them, and once the share answers they post nothing, since the owner that took their
  // posts may be gone with the window.
  void ownerGoesWhileAShareHoldsTheReads() {
    if (QString(SLOW_SHARE_FS).isEmpty()) QSKIP("built without FUSE");
    QTemporaryDir folder;
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) QVERIFY(QFile::copy(clip_, folder.filePath(QString("f%1.mp4").arg(i))));
    testsupport::SlowShare share(SLOW_SHARE_FS, folder.path(), Path("share"), Path("share-control"));
    if (!share.mounted()) QSKIP("FUSE cannot be mounted here");
    for (int i = 0; i < 8; ++i) files.push_back(QFile::encodeName(share.path(QString("f%1.mp4").arg(i))).toStdString());
    share.tell("hold");
    // Lets the share answer after a while, so that an owner that waits for its readers ends the test.
    std::atomic<bool> over{false}, answered{false};
    std::thread patience([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!over && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      answered = true;
      share.tell(QString());
    });
    const auto posts = std::make_shared<std::atomic<int>>(0);
    {
      engine::ParallelProbe readers(
          files, 4, [posts](std::function<void()>) { ++*posts; }, [](std::vector<engine::ProbedFile>&) {});
      QTest::qWait(100);  // the readers are in their opens by now
    }
    const bool goneWhileHeld = !answered;
    over = true;
    patience.join();
    QVERIFY(goneWhileHeld);
    QTest::qWait(300);  // the opens return; the readers end
    QCOMPARE(posts->load(), 0);
  }

  // An empty list starts no reader and delivers nothing.
  void emptyListDeliversNothing() {
    PostedCalls posted;
    bool called = false;
    {
      engine::ParallelProbe readers({}, 4, posted.dispatcher(),
                                    [&](std::vector<engine::ProbedFile>&) { called = true; });
    }
    posted.runAll();
    QVERIFY(!called);
  }
};

QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
