#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/FFLogger.h"
#include "engine/common/NotificationQueue.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct LoggedLine {
  int thread;
  int level;
  std::string message;
};

}  // namespace

class TestFFLogger : public QObject {
  Q_OBJECT

 private slots:
  void init() { av_log_set_level(AV_LOG_INFO); }

  void linesOfEveryThreadArriveWithThreadNumberAndLevel() {
    engine::NotificationQueue queue;
    engine::TFFLogger logger(queue.dispatcher());
    std::vector<LoggedLine> lines;
    logger.OnLog = [&](int thread, int level, const std::string& message) {
      lines.push_back({thread, level, message});
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < 25; ++i) av_log(nullptr, AV_LOG_WARNING, "worker %d line %d\n", t, i);
      });
    for (auto& th : threads) th.join();
    // A line FFmpeg hands over in pieces arrives as one line.
    av_log(nullptr, AV_LOG_ERROR, "first half, ");
    av_log(nullptr, AV_LOG_ERROR, "second half\n");
    // Below the log level: not collected.
    av_log(nullptr, AV_LOG_DEBUG, "debug detail\n");

    QVERIFY(queue.RunUntil([&] { return lines.size() >= 101; }, std::chrono::seconds(10)));
    queue.RunPending();
    QCOMPARE(lines.size(), std::size_t(101));

    std::set<int> threadNumbers;
    for (int t = 0; t < 4; ++t) {
      int expectedNext = 0, number = -1;
      for (const auto& l : lines) {
        if (l.message.rfind("worker " + std::to_string(t) + " ", 0) != 0) continue;
        QCOMPARE(l.level, int(AV_LOG_WARNING));
        QCOMPARE(l.message, "worker " + std::to_string(t) + " line " + std::to_string(expectedNext));
        ++expectedNext;
        if (number < 0) number = l.thread;
        QCOMPARE(l.thread, number);  // one number per thread
      }
      QCOMPARE(expectedNext, 25);
      threadNumbers.insert(number);
    }
    QCOMPARE(threadNumbers.size(), std::size_t(4));
    QCOMPARE(lines.back().message, std::string("first half, second half"));
    QCOMPARE(lines.back().level, int(AV_LOG_ERROR));
    QCOMPARE(lines.back().thread, engine::TFFLogger::CurrentThreadNumber());
  }

  void fullBufferKeepsNewestLinesAndSaysHowManyWereDropped() {
    engine::NotificationQueue queue;
    engine::TFFLogger logger(queue.dispatcher(), 10);
    std::vector<LoggedLine> lines;
    logger.OnLog = [&](int thread, int level, const std::string& message) {
      lines.push_back({thread, level, message});
    };
    for (int i = 0; i < 100; ++i) av_log(nullptr, AV_LOG_INFO, "line %d\n", i);
    // However many lines came, one delivery was posted for them.
    QCOMPARE(queue.RunPending(), 1);
    QCOMPARE(lines.size(), std::size_t(11));
    QCOMPARE(lines.front().message, std::string("90 earlier log lines were dropped"));
    QCOMPARE(lines[1].message, std::string("line 90"));
    QCOMPARE(lines.back().message, std::string("line 99"));
    // A later line is delivered again.
    av_log(nullptr, AV_LOG_INFO, "after\n");
    QCOMPARE(queue.RunPending(), 1);
    QCOMPARE(lines.back().message, std::string("after"));
  }

  // A line longer than FFmpeg's line buffer arrives cut and marked, and the next line stays apart.
  void overlongLineIsCutAndKeptApartFromTheNext() {
    engine::NotificationQueue queue;
    engine::TFFLogger logger(queue.dispatcher());
    std::vector<LoggedLine> lines;
    logger.OnLog = [&](int thread, int level, const std::string& message) {
      lines.push_back({thread, level, message});
    };
    const std::string longText(3000, 'x');
    av_log(nullptr, AV_LOG_WARNING, "%s\n", longText.c_str());
    av_log(nullptr, AV_LOG_INFO, "next line\n");
    queue.RunPending();
    QCOMPARE(lines.size(), std::size_t(2));
    const std::string& cut = lines[0].message;
    QVERIFY2(cut.size() > 1000 && cut.size() < 1100, qPrintable(QString::number(cut.size())));
    QCOMPARE(cut.substr(0, 1000), longText.substr(0, 1000));
    QVERIFY(cut.ends_with(" [cut]"));
    QCOMPARE(lines[0].level, int(AV_LOG_WARNING));
    QCOMPARE(lines[1].message, std::string("next line"));
    QCOMPARE(lines[1].level, int(AV_LOG_INFO));
  }

  // A line being handed over on another thread holds the logger's destruction until the
  // dispatcher has been called, so the dispatcher is never called by a logger that is gone.
  void destructionWaitsForALineBeingHandedOver() {
    std::atomic<bool> entered{false}, left{false};
    std::thread::id worker;
    std::mutex workerMutex;
    auto logger = std::make_unique<engine::TFFLogger>([&](std::function<void()>) {
      {
        std::lock_guard lock(workerMutex);
        if (std::this_thread::get_id() != worker) return;
      }
      entered = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      left = true;
    });
    std::thread logging;
    {
      std::lock_guard lock(workerMutex);
      logging = std::thread([] { av_log(nullptr, AV_LOG_WARNING, "from a worker\n"); });
      worker = logging.get_id();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!entered && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    QVERIFY(entered);
    logger.reset();
    const bool handOverEnded = left.load();
    logging.join();
    QVERIFY(handOverEnded);
  }

  // A failure is told in the words FFmpeg logged for the object that failed: only error lines,
  // only of this thread and that object, whatever FFmpeg's own log level and whether or not a
  // logger exists; a line handed over in pieces arrives whole.
  void captureKeepsTheErrorLinesOfEachObject() {
    av_log_set_level(AV_LOG_QUIET);
    struct Logging {
      const AVClass* cls;
    };
    static const AVClass kClass = [] {
      AVClass c{};
      c.class_name = "test codec";
      c.item_name = av_default_item_name;
      c.version = LIBAVUTIL_VERSION_INT;
      return c;
    }();
    Logging encoder{&kClass}, other{&kClass}, privateData{&kClass};
    engine::ThreadLogCapture capture;
    QCOMPARE(capture.LinesOf(&encoder), std::string());
    av_log(&encoder, AV_LOG_WARNING, "only a warning\n");
    av_log(&encoder, AV_LOG_ERROR, "bitrate below ");
    av_log(&encoder, AV_LOG_ERROR, "min bitrate\n");
    av_log(&other, AV_LOG_ERROR, "someone else's trouble\n");
    std::thread([&] { av_log(&encoder, AV_LOG_ERROR, "another thread's line\n"); }).join();
    av_log(&privateData, AV_LOG_FATAL, "the private part failed too\n");
    av_log(&encoder, AV_LOG_ERROR, "bitrate below min bitrate\n");  // the same again is told once
    QCOMPARE(capture.LinesOf(&encoder), std::string("bitrate below min bitrate"));
    QCOMPARE(capture.LinesOf(&encoder, &privateData),
             std::string("the private part failed too; bitrate below min bitrate"));
    {
      engine::ThreadLogCapture inner;
      av_log(&encoder, AV_LOG_ERROR, "inside\n");
      QCOMPARE(inner.LinesOf(&encoder), std::string("inside"));
    }
    QCOMPARE(capture.LinesOf(&encoder), std::string("bitrate below min bitrate"));
    QCOMPARE(capture.LinesOf(&other), std::string("someone else's trouble"));
  }

  void detachedHandlerOrDestroyedLoggerGetsNothing() {
    engine::NotificationQueue queue;
    int calls = 0;
    {
      engine::TFFLogger logger(queue.dispatcher());
      logger.OnLog = [&](int, int, const std::string&) { ++calls; };
      av_log(nullptr, AV_LOG_INFO, "posted before detaching\n");
      logger.OnLog = nullptr;
      queue.RunPending();
      QCOMPARE(calls, 0);

      logger.OnLog = [&](int, int, const std::string&) { ++calls; };
      av_log(nullptr, AV_LOG_INFO, "posted before the logger goes\n");
    }
    queue.RunPending();  // the delivery posted for the destroyed logger does nothing
    QCOMPARE(calls, 0);
  }
};

QTEST_GUILESS_MAIN(TestFFLogger)
#include "tst_ff_logger.moc"
