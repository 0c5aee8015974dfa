#pragma once
// Collects FFmpeg's log lines from every thread and hands them to the application.
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/common/Dispatcher.h"

namespace engine {

// While a TFFLogger exists, FFmpeg's log goes to it instead of the standard error stream. Lines
// of FFmpeg's threads, the workers and the caller are kept in a bounded buffer (the oldest give
// way when it is full) and delivered in batches through the dispatcher, so a flood of log lines
// never floods the application's event queue nor holds up a converting thread.
//
// Threads: construct, destroy and set OnLog on the owner thread (the one the dispatcher runs
// notifications on); Add may be called from any thread.
class TFFLogger {
 public:
  // threadNumber: a small number per thread, from 1 in order of each thread's first line;
  // level: FFmpeg's level number (AV_LOG_ERROR 16, AV_LOG_WARNING 24, AV_LOG_INFO 32, ...);
  // message: one line, without its line break; a line longer than FFmpeg's line buffer arrives
  // cut, ending in " [cut]".
  using LogHandler = std::function<void(int threadNumber, int level, const std::string& message)>;

  explicit TFFLogger(Dispatcher dispatcher, std::size_t capacity = 2000);
  // Waits for lines being handed over on other threads, so that the dispatcher is not called
  // once the logger is gone.
  ~TFFLogger();
  TFFLogger(const TFFLogger&) = delete;
  TFFLogger& operator=(const TFFLogger&) = delete;

  // Set to empty to detach; a batch already posted then calls nothing.
  LogHandler OnLog;

  // Adds one line as if FFmpeg had logged it on the calling thread. Any thread.
  void Add(int level, const std::string& message);

  // The number the calling thread's lines carry. Any thread.
  static int CurrentThreadNumber();

 private:
  struct Line {
    int threadNumber;
    int level;
    std::string message;
  };
  struct Shared {
    std::mutex mutex;
    std::deque<Line> lines;
    std::uint64_t dropped = 0;
    bool deliveryPosted = false;
    std::size_t capacity = 0;
    Dispatcher dispatcher;
    TFFLogger* owner = nullptr;  // read and written on the owner thread only
    // Hand-overs in progress (a line added and a delivery posted); the destructor closes the
    // logger and waits for them.
    std::mutex useMutex;
    std::condition_variable useEnded;
    int users = 0;
    bool closed = false;
  };

  friend class ThreadLogCapture;
  static void InstallCallback();
  static void Push(const std::shared_ptr<Shared>& shared, Line line);
  static void Deliver(const std::weak_ptr<Shared>& weak);
  static void LogCallback(void* avcl, int level, const char* fmt, va_list args);
  static std::mutex& RegistryMutex();
  static std::vector<std::weak_ptr<Shared>>& Registry();

  std::shared_ptr<Shared> shared_;
};

// Keeps the error lines FFmpeg logs on the calling thread while it exists, with the object each
// came from, so that a failure can be told in FFmpeg's own words ("bitrate below min bitrate")
// rather than by its error code alone. Independent of TFFLogger and of FFmpeg's log level.
//
// Threads: lives on one thread, on the stack; captures of one thread nest (the innermost takes
// the lines).
class ThreadLogCapture {
 public:
  ThreadLogCapture();
  ~ThreadLogCapture();
  ThreadLogCapture(const ThreadLogCapture&) = delete;
  ThreadLogCapture& operator=(const ThreadLogCapture&) = delete;

  // The last few distinct error lines logged by `object` or `also` (an FFmpeg context and its
  // private data), oldest first, joined by "; "; empty when there were none.
  std::string LinesOf(const void* object, const void* also = nullptr) const;

  // The calling thread's innermost capture; nullptr when it has none.
  static const ThreadLogCapture* Current();

 private:
  friend class TFFLogger;
  struct Entry {
    const void* object;
    std::string line;
  };
  void Add(const void* object, const char* fmt, va_list args);

  std::deque<Entry> entries_;
  std::string pending_;  // a line FFmpeg hands over in pieces
  ThreadLogCapture* outer_ = nullptr;
};

}  // namespace engine
