// A task's stages running side by side: the same file as on one thread, a pause that holds
// every stage, a failure or an exception in a step that ends the whole task on whatever thread
// it runs, the task's priority on every thread of its own.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <thread>

#include "ConvertFile.h"
#include "MediaFacts.h"
#include "OutputOptionsFixture.h"
#include "engine/conversion/ConversionStages.h"
#include "engine/conversion/FrameQueue.h"
#include "engine/conversion/TaskConversion.h"
#include "support/FileSizeLimit.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/log.h>
}

using namespace engine;

Q_DECLARE_METATYPE(engine::TThreadPriority)
Q_DECLARE_METATYPE(engine::ConversionStep)

namespace {

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int OwnNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

}  // namespace

class TestConversionStages : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString clip_;        // 2 s 854x480 H.264 + AAC
  QString shortSound_;  // 2 s of picture, 0.8 s of sound
  QString small_;       // 3 s 320x240: cheap to decode, dear to enlarge and encode

  QString Path(const QString& name) const { return dir_.filePath(name); }

  static ConversionResult Convert(const QString& input, const TOutputOptions& out, const ConversionControl& control,
                                  ConversionProgress* progress = nullptr) {
    return ConvertFile(input, out, control, progress);
  }

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
    clip_ = Path("clip.mp4");
    shortSound_ = Path("short-sound.mp4");
    small_ = Path("small.mp4");
    QString error;
    QVERIFY2(testsupport::MakeClip(clip_, 2.0, 854, 480, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::MakeClip(small_, 3.0, 320, 240, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=854x480:rate=25:duration=2", "-f", "lavfi",
                                     "-i", "sine=frequency=440:sample_rate=44100:duration=0.8", "-c:v", "libx264",
                                     "-pix_fmt", "yuv420p", "-c:a", "aac", shortSound_},
                                    &error),
             qPrintable(error));
  }

  // The encoders here have no threads of their own, so the thread bound changes nothing in the
  // file: the stages side by side must write it byte for byte as one thread does, whichever
  // stream's packets reach the output first.
  void sameFileAsOnOneThread_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("sampleRate");
    QTest::newRow("wmv") << "clip"
                         << ".wmv"
                         << "wmv2"
                         << "wmav2"
                         << "640*480" << 44100;
    QTest::newRow("flv") << "clip"
                         << ".flv"
                         << "flv"
                         << "libmp3lame"
                         << "640*480" << 22050;
    QTest::newRow("3gp") << "clip"
                         << ".3gp"
                         << "h263"
                         << "libfaac"
                         << "352*288" << 32000;
    QTest::newRow("sound ends first") << "short"
                                      << ".wmv"
                                      << "wmv2"
                                      << "wmav2"
                                      << "426*240" << 44100;
  }
  void sameFileAsOnOneThread() {
    QFETCH(QString, input);
    QFETCH(QString, extension);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, size);
    QFETCH(int, sampleRate);
    const QString source = input == "short" ? shortSound_ : clip_;
    // One thread; one stage thread beside it; filtering and encoding each on their own.
    const int bounds[3] = {1, 2, 4};
    QByteArray files[3];
    int64_t frames[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      const int threads = bounds[i];
      TOutputOptions out = Output(Path(QString("same-%1%2").arg(threads).arg(extension)));
      out.VideoCodec = videoCodec.toStdString();
      out.AudioCodec = audioCodec.toStdString();
      out.FrameSize = size.toStdString();
      out.FrameRate = "25";
      out.AudioSampleRate = sampleRate;
      out.AudioChannels = 2;
      ConversionControl control;
      control.maxCodecThreads = threads;
      ConversionProgress progress;
      const ConversionResult r = Convert(source, out, control, &progress);
      QVERIFY2(r.finished, r.error.c_str());
      files[i] = Contents(QString::fromStdString(out.FileName));
      frames[i] = progress.FrameNumber.load();
    }
    QVERIFY(!files[0].isEmpty());
    QCOMPARE(frames[0], int64_t(50));
    for (int i = 1; i < 3; ++i) {
      QCOMPARE(frames[i], frames[0]);
      QVERIFY2(files[i] == files[0],
               qPrintable(QString("a bound of %1 wrote another file than one thread").arg(bounds[i])));
    }
  }

  // A thread that waits for room in a queue, or for the stages to finish, asks again as soon as
  // it is woken, not when its time between questions (an hour here) is up; a wake that asks for
  // nothing leaves it waiting for what it waits for.
  void aWokenWaitAsksAtOnce() {
    const auto soon = [](const std::function<bool()>& done) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return done();
    };
    {
      FrameQueue<int> queue(1);
      QVERIFY(queue.Push(1));
      std::atomic<int> asked{0};
      std::atomic<bool> giveUp{false};
      auto push = std::async(std::launch::async, [&] {
        return queue.Push(
            2,
            [&] {
              ++asked;
              return giveUp.load();
            },
            std::chrono::hours(1));
      });
      QVERIFY(soon([&] { return asked == 1; }));
      queue.Wake();
      QVERIFY2(soon([&] { return asked == 2; }), "the wake did not reach the waiting producer");
      QCOMPARE(push.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
      giveUp = true;
      queue.Wake();
      QVERIFY(soon([&] { return push.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
      QVERIFY(!push.get());
    }
    {
      StageThreads threads(tpNormal);
      std::promise<void> release;
      std::shared_future<void> released = release.get_future().share();
      QVERIFY(threads.Start([released] { released.wait(); }).empty());
      std::atomic<int> polls{0};
      std::atomic<bool> releaseAtPoll{false};
      auto wait = std::async(std::launch::async, [&] {
        threads.WaitUntilDone(
            [&] {
              ++polls;
              if (releaseAtPoll.exchange(false)) release.set_value();
            },
            std::chrono::hours(1));
      });
      QVERIFY(soon([&] { return polls == 1; }));
      releaseAtPoll = true;
      threads.Wake();
      QVERIFY2(soon([&] { return wait.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }),
               "the wake did not reach the wait for the stages");
      QCOMPARE(polls.load(), 2);
      threads.Join();
    }
  }

  // While the converting thread waits at its pause point, the filtering and encoding threads
  // stand still too: at most the picture being encoded at that moment is finished. The input is
  // cheap to decode and dear to encode, so the queues are full when the pause comes.
  void pauseHoldsEveryStage() {
    TOutputOptions out = Output(Path("paused.avi"));
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    out.FrameSize = "1280*720";
    out.VideoBitrate = 4000000;
    ConversionProgress progress;
    ConversionControl control;
    control.maxCodecThreads = 4;
    bool held = false;
    int64_t atPause = -1, settled = -1;
    control.pausePoint = [&] {
      if (held || progress.FrameNumber.load() < 10) return;
      held = true;
      atPause = progress.FrameNumber.load();
      // Give whatever still runs time to show itself, until nothing moves for a while.
      int64_t last = -1;
      for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int64_t now = progress.FrameNumber.load();
        if (now == last) break;
        last = now;
      }
      settled = last;
    };
    const ConversionResult r = Convert(small_, out, control, &progress);
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY(held);
    QVERIFY2(settled - atPause <= 1, qPrintable(QString("%1 pictures encoded while paused").arg(settled - atPause)));
    // Nothing was lost by holding the stages.
    QCOMPARE(ReadMediaFacts(QString::fromStdString(out.FileName)).videoFrames, 75);
  }

  // Writing fails on a stage thread (the file may grow no further) while the converting thread
  // may be waiting for room in a queue: the task ends with the error and the output is removed.
  void failureOnAStageEndsTheTask_data() {
    QTest::addColumn<int>("maxThreads");
    QTest::newRow("stages side by side") << 4;
    QTest::newRow("one thread") << 1;
  }
  void failureOnAStageEndsTheTask() {
    QFETCH(int, maxThreads);
    TOutputOptions out = Output(Path(QString("full-%1.avi").arg(maxThreads)));
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    out.FrameSize = "1280*720";
    out.VideoBitrate = 8000000;
    ConversionControl control;
    control.maxCodecThreads = maxThreads;
    std::future<ConversionResult> conversion;
    bool ended = false;
    {
      testsupport::FileSizeLimit full(200 * 1024);
      QVERIFY(full.active());
      conversion = std::async(std::launch::async, [&] { return Convert(small_, out, control); });
      ended = conversion.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }
    QVERIFY2(ended, "the task did not end after its output failed");
    const ConversionResult r = conversion.get();
    QVERIFY(!r.finished);
    QVERIFY(!r.stopped);
    QVERIFY2(QString::fromStdString(r.error).contains(QString::fromStdString(out.FileName)), r.error.c_str());
    QVERIFY(!QFile::exists(QString::fromStdString(out.FileName)));
  }

  // A step that throws (an allocation failure in a standard container) fails the task with the
  // exception's message and takes the partly written output with it, whichever thread the
  // task's share of the cores gives the step: the converting thread or a stage thread.
  void throwInAStepFailsTheTask_data() {
    QTest::addColumn<int>("maxThreads");
    QTest::addColumn<bool>("video");
    QTest::addColumn<ConversionStep>("step");
    QTest::addColumn<bool>("onConvertingThread");
    const auto row = [](int threads, bool video, ConversionStep step, bool converting) {
      const char* steps[] = {"decoding", "filtering", "encoding"};
      QTest::addRow("%d core(s), %s %s", threads, video ? "picture" : "sound", steps[static_cast<int>(step)])
          << threads << video << step << converting;
    };
    // Every step on the converting thread.
    row(1, true, ConversionStep::Decoding, true);
    row(1, true, ConversionStep::Filtering, true);
    row(1, true, ConversionStep::Encoding, true);
    row(1, false, ConversionStep::Encoding, true);
    // The picture's filtering and encoding on one stage thread.
    row(2, true, ConversionStep::Filtering, false);
    row(2, true, ConversionStep::Encoding, false);
    row(2, false, ConversionStep::Filtering, true);
    // The picture's filtering and its encoding each on their own.
    row(3, true, ConversionStep::Filtering, false);
    row(3, true, ConversionStep::Encoding, false);
    row(3, false, ConversionStep::Encoding, true);
    // The sound on a thread of its own too.
    row(4, true, ConversionStep::Decoding, true);
    row(4, true, ConversionStep::Encoding, false);
    row(4, false, ConversionStep::Filtering, false);
    row(4, false, ConversionStep::Encoding, false);
  }
  void throwInAStepFailsTheTask() {
    QFETCH(int, maxThreads);
    QFETCH(bool, video);
    QFETCH(ConversionStep, step);
    QFETCH(bool, onConvertingThread);
    if (av_cpu_count() < maxThreads) QSKIP("fewer cores than the layout needs");
    const QString output = Path(QString("throws-%1-%2-%3.avi").arg(maxThreads).arg(video).arg(static_cast<int>(step)));
    TOutputOptions out = Output(output);
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libmp3lame";
    ConversionControl control;
    control.maxCodecThreads = maxThreads;
    const std::thread::id convertingThread = std::this_thread::get_id();
    std::atomic<int> items{0};
    std::atomic<bool> thrown{false}, threwOnConvertingThread{false};
    std::atomic<bool> outputWhenThrown{false};
    control.beforeStep = [&](bool stepVideo, ConversionStep stepNow) {
      // Well into the stream, with the output under way.
      if (stepVideo != video || stepNow != step || ++items != 40) return;
      outputWhenThrown = QFileInfo::exists(output);
      threwOnConvertingThread = std::this_thread::get_id() == convertingThread;
      thrown = true;
      throw std::bad_alloc();
    };
    ConversionResult r;
    try {
      r = Convert(small_, out, control);
    } catch (const std::exception& e) {
      QFAIL(qPrintable(QString("the exception escaped the conversion: ") + e.what()));
    }
    QVERIFY(thrown);
    QCOMPARE(threwOnConvertingThread.load(), onConvertingThread);
    QVERIFY2(outputWhenThrown, "no output yet when the step threw");
    QVERIFY(!r.finished);
    QVERIFY(!r.stopped);
    QVERIFY2(QString::fromStdString(r.error).contains("std::bad_alloc"), r.error.c_str());
    QVERIFY2(QString::fromStdString(r.error).contains(small_), r.error.c_str());
    QVERIFY(!QFile::exists(output));
  }

  // The task's own threads take the priority the caller gave its converting thread; with a
  // bound of one there are none, and the picture is encoded on the converting thread.
  void stageThreadsTakeTheTaskPriority_data() {
    QTest::addColumn<engine::TThreadPriority>("priority");
    QTest::addColumn<int>("maxThreads");
    QTest::newRow("lower") << engine::tpLower << 2;
    QTest::newRow("idle") << engine::tpIdle << 0;
    QTest::newRow("one thread") << engine::tpLowest << 1;
  }
  void stageThreadsTakeTheTaskPriority() {
    QFETCH(engine::TThreadPriority, priority);
    QFETCH(int, maxThreads);
    const int ownNice = OwnNice();
    TOutputOptions out = Output(Path(QString("priority-%1.avi").arg(int(priority))));
    out.VideoCodec = "mpeg4";
    ConversionControl control;
    control.maxCodecThreads = maxThreads;
    control.threadPriority = priority;
    std::thread::id encodingThread;
    int nice = 0, policy = -1;
    control.wantPreview = [&] {
      encodingThread = std::this_thread::get_id();
      nice = OwnNice();
      policy = sched_getscheduler(0);
      return false;
    };
    control.preview = [](int, int, std::vector<uint8_t>) {};
    std::thread::id convertingThread;
    ConversionResult r;
    // On a thread of its own, so that nothing of the priority is left on the test's thread.
    std::thread worker([&] {
      convertingThread = std::this_thread::get_id();
      r = Convert(clip_, out, control);
    });
    worker.join();
    QVERIFY2(r.finished, r.error.c_str());
    if (maxThreads == 1) {
      QCOMPARE(encodingThread, convertingThread);
      QCOMPARE(nice, ownNice);
      return;
    }
    QVERIFY(encodingThread != convertingThread);
    if (priority == engine::tpIdle)
      QCOMPARE(policy, int(SCHED_IDLE));
    else
      QCOMPARE(nice, std::max(10, ownNice));
  }
};

QTEST_GUILESS_MAIN(TestConversionStages)
#include "tst_conversion_stages.moc"
