#pragma once
// What the engine's run tests watch: every notification in delivery order, with the moment the
// worker posted it, and every conversion the workers start.
#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/common/NotificationQueue.h"
#include "engine/conversion/FFmpegVCL.h"

namespace enginetest {

using Clock = std::chrono::steady_clock;

// A queue whose notifications remember when they were posted.
class TimedQueue {
 public:
  engine::Dispatcher dispatcher();
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return queue_.RunUntil(done, timeout);
  }
  int RunPending() { return queue_.RunPending(); }
  // While a notification runs: when its worker posted it.
  Clock::time_point postedAt() const { return postedAt_; }

 private:
  engine::NotificationQueue queue_;
  Clock::time_point postedAt_{};
};

struct Notice {
  enum Kind { Progress, Terminate, Preview } kind = Progress;
  int run = 0;
  Clock::time_point posted{};
  engine::TProgressInfo progress;
  engine::TTerminateInfo end;
  int previewTask = -1, previewWidth = 0, previewHeight = 0;
  std::size_t previewBytes = 0;
  bool engineWorkingAtAllDone = true;
  bool enginePausedAtAllDone = true;
  bool clearTasksInAllDone = false;
};

// Attaches handlers to all three notifications of an engine.
class Recorder {
 public:
  Recorder(engine::TFFmpegVCL& engine, TimedQueue& queue);
  std::vector<Notice> notices;
  // Clears the task list inside the all-done handler (what the main window does).
  bool clearTasksOnAllDone = true;

  bool AllDone(int run) const;
  int CountTerminates(int run, int task) const;
  int CountAllDone(int run) const;
  std::vector<Notice> Of(int run, Notice::Kind kind, int task) const;
};

// Stands between the engine and the real conversion: records which conversions the workers run,
// with what, on which thread settings, and can hold the first one at a pause point so that a test
// can act while a task is known to be in the middle of converting.
class ConversionWatch {
 public:
  void Install(engine::TFFmpegVCL& engine);

  struct Entry {
    std::string input;
    int schedPolicy = -1;
    int nice = 0;
  };
  std::vector<Entry> entries() const;
  int maxSimultaneous() const { return maxRunning_.load(); }

  // The first `n` conversions wait at their start until n run at once (at most 30 s).
  void RequireSimultaneousStart(int n) { barrier_ = n; }
  bool simultaneousStartReached() const { return barrierReached_.load(); }

  // The first conversion waits at its n-th pause point until Release().
  void HoldFirstTaskAt(int pausePoint) { holdAt_ = pausePoint; }
  bool WaitUntilHeld(std::chrono::seconds timeout);
  void Release();
  // Pause points the first conversion has reached so far.
  int firstTaskPausePoints() const { return firstPausePoints_.load(); }
  // Preview copies the conversions have handed to the engine.
  int previewCopies() const { return previewCopies_.load(); }

 private:
  engine::ConversionResult Convert(const engine::TInputOptions& in, const engine::TOutputOptions& out,
                                   const engine::ConversionControl& control, engine::ConversionProgress& progress);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  int running_ = 0;
  std::atomic<int> maxRunning_{0};
  int barrier_ = 0;
  std::atomic<bool> barrierReached_{false};
  int holdAt_ = -1;
  bool held_ = false;
  bool released_ = false;
  std::atomic<int> firstPausePoints_{0};
  std::atomic<int> previewCopies_{0};
};

// ---- implementation

inline engine::Dispatcher TimedQueue::dispatcher() {
  engine::Dispatcher inner = queue_.dispatcher();
  return [this, inner](std::function<void()> notification) {
    const auto posted = Clock::now();
    inner([this, posted, notification = std::move(notification)] {
      postedAt_ = posted;
      notification();
    });
  };
}

inline Recorder::Recorder(engine::TFFmpegVCL& engine, TimedQueue& queue) {
  engine.OnProgress = [this, &queue](int run, const engine::TProgressInfo& info) {
    Notice n;
    n.kind = Notice::Progress;
    n.run = run;
    n.posted = queue.postedAt();
    n.progress = info;
    notices.push_back(n);
  };
  engine.OnTerminate = [this, &queue, &engine](int run, const engine::TTerminateInfo& info) {
    Notice n;
    n.kind = Notice::Terminate;
    n.run = run;
    n.posted = queue.postedAt();
    n.end = info;
    if (info.TaskIndex < 0) {
      n.engineWorkingAtAllDone = engine.Working();
      n.enginePausedAtAllDone = engine.Paused();
      if (clearTasksOnAllDone) n.clearTasksInAllDone = engine.ClearTasks();
    }
    notices.push_back(n);
  };
  engine.OnPreview = [this, &queue](int run, const engine::TPreviewInfo& frame) {
    Notice n;
    n.kind = Notice::Preview;
    n.run = run;
    n.posted = queue.postedAt();
    n.previewTask = frame.TaskIndex;
    n.previewWidth = frame.Width;
    n.previewHeight = frame.Height;
    n.previewBytes = frame.Pixels.size();
    notices.push_back(n);
  };
}

inline bool Recorder::AllDone(int run) const { return CountAllDone(run) > 0; }

inline int Recorder::CountAllDone(int run) const {
  return static_cast<int>(std::count_if(notices.begin(), notices.end(), [&](const Notice& n) {
    return n.kind == Notice::Terminate && n.run == run && n.end.TaskIndex < 0;
  }));
}

inline int Recorder::CountTerminates(int run, int task) const {
  return static_cast<int>(Of(run, Notice::Terminate, task).size());
}

inline std::vector<Notice> Recorder::Of(int run, Notice::Kind kind, int task) const {
  std::vector<Notice> out;
  for (const auto& n : notices) {
    if (n.run != run || n.kind != kind) continue;
    const int index = kind == Notice::Progress    ? n.progress.TaskIndex
                      : kind == Notice::Terminate ? n.end.TaskIndex
                                                  : n.previewTask;
    if (index == task) out.push_back(n);
  }
  return out;
}

inline void ConversionWatch::Install(engine::TFFmpegVCL& engine) {
  engine.SetConverter([this](const engine::TInputOptions& in, const engine::TOutputOptions& out,
                             const engine::ConversionControl& control,
                             engine::ConversionProgress& progress) { return Convert(in, out, control, progress); });
}

inline std::vector<ConversionWatch::Entry> ConversionWatch::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

inline bool ConversionWatch::WaitUntilHeld(std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_; });
}

inline void ConversionWatch::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

inline engine::ConversionResult ConversionWatch::Convert(const engine::TInputOptions& in,
                                                         const engine::TOutputOptions& out,
                                                         const engine::ConversionControl& control,
                                                         engine::ConversionProgress& progress) {
  Entry entry;
  entry.input = in.FileName;
  entry.schedPolicy = sched_getscheduler(0);
  errno = 0;
  entry.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  bool first = false;
  {
    std::unique_lock lock(mutex_);
    first = entries_.empty();
    entries_.push_back(entry);
    ++running_;
    maxRunning_ = std::max(maxRunning_.load(), running_);
    if (static_cast<int>(entries_.size()) <= barrier_) {
      changed_.notify_all();
      if (changed_.wait_for(lock, std::chrono::seconds(30), [&] { return running_ >= barrier_ || barrierReached_; }))
        barrierReached_ = true;
      changed_.notify_all();
    }
  }

  engine::ConversionControl watched = control;
  watched.preview = [this, &control](int width, int height, std::vector<uint8_t> rgb24) {
    ++previewCopies_;
    control.preview(width, height, std::move(rgb24));
  };
  if (first) {
    watched.pausePoint = [this, &control] {
      const int n = ++firstPausePoints_;
      if (n == holdAt_) {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
      }
      control.pausePoint();
    };
  }
  const engine::ConversionResult result = engine::ConvertTask(in, out, watched, progress);
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  return result;
}

}  // namespace enginetest
