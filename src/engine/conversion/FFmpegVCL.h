#pragma once
// The conversion engine: a list of tasks (one input and one output each) converted by a pool of
// worker threads, with pause, resume and stop, and notifications of progress, task end and
// preview frames delivered through the application's dispatcher.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/common/Dispatcher.h"
#include "engine/common/OwnerLink.h"
#include "engine/common/ThreadPriority.h"
#include "engine/conversion/EngineOptions.h"
#include "engine/conversion/TaskConversion.h"
#include "engine/media/TAVProbe.h"

namespace engine {

// A small scaled copy of a running task's latest converted frame.
struct TPreviewInfo {
  int32_t TaskIndex = -1;
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // RGB24, Width * 3 bytes per row, rows top to bottom
};

// Threads: every member function and every member is for the owner thread (the thread the
// dispatcher runs notifications on), except `Preview`, which any thread may set. Workers never
// wait for the owner thread; they only post notifications.
//
// Notifications carry the number of the run they belong to (Start counts runs from 1). The
// engine drops a notification on delivery when its handler has been detached (set empty), when
// a later run has started, or when the engine is gone; progress is also dropped while paused
// (except a task's final figures, which go with its end), and a preview frame once Preview is off.
class TFFmpegVCL {
 public:
  using ProgressHandler = std::function<void(int run, const TProgressInfo& info)>;
  using TerminateHandler = std::function<void(int run, const TTerminateInfo& info)>;
  using PreviewHandler = std::function<void(int run, const TPreviewInfo& frame)>;
  using Converter = std::function<ConversionResult(const TInputOptions&, const TOutputOptions&,
                                                   const ConversionControl&, ConversionProgress&)>;

  explicit TFFmpegVCL(Dispatcher dispatcher);
  // Stops a run and waits for its workers; notifications still queued are dropped.
  ~TFFmpegVCL();
  TFFmpegVCL(const TFFmpegVCL&) = delete;
  TFFmpegVCL& operator=(const TFFmpegVCL&) = delete;

  // At most every 500 ms per running task, never while paused, never after the task's end; a
  // task that converted to its end reports once more, with its final figures, just before its end
  // (delivered even when the run has been paused since).
  ProgressHandler OnProgress;
  // Once per task however it ended, then once with TaskIndex -1 after the last; by then the
  // engine is idle, so the task list may be changed inside the handler.
  TerminateHandler OnTerminate;
  // While Preview is on: at most twice a second per running task with video.
  PreviewHandler OnPreview;

  // Worker priority of the next Start.
  TThreadPriority ThreadPriority = tpNormal;
  // Live preview; applies at once to running tasks. Any thread.
  std::atomic<bool> Preview{false};

  // Reason of the last refusal or failure of a call below.
  std::string LastErrMsg;
  // The probe the application uses to describe a file before adding it.
  TAVProbe AVProbe;

  // The libraries are linked in; this checks that they are the ones compiled against.
  bool LoadAVLib(const std::string& folder);
  bool AVLibLoaded() const { return avLibLoaded_; }

  // Opens and checks `file` (then closes it again) and appends a task with a copy of `in`.
  // Returns the new index, or -1 with LastErrMsg. Fills in.FileName when it is empty.
  int AddTask(const std::string& file, TInputOptions& in);
  // The same for the file `probed` has just read (its last LoadFile succeeded, with in.FileFormat
  // as the forced format), without opening it again.
  int AddTask(const TAVProbe& probed, TInputOptions& in);
  // Appends a task for a file that was checked when it was first added, without opening it: a
  // file that has gone or changed since then ends its task with the reason once the run reaches it.
  int AddCheckedTask(const std::string& file, TInputOptions& in);
  // Gives task `task` the output `path` with a copy of `out`, after checking them; false with
  // LastErrMsg leaves the task without output (it then ends at once with that reason when the
  // run reaches it). Fills out.FileName when it is empty.
  bool SetOutputFile(int task, const std::string& path, TOutputOptions& out);
  // Later tasks move down by one index.
  bool RemoveTask(int task);
  bool ClearTasks();
  int TaskCount() const { return static_cast<int>(tasks_.size()); }
  // The input options task `task` holds (its Tag included); nullptr outside the list. Lets the
  // application tell which of its files a task belongs to.
  const TInputOptions* TaskInput(int task) const;

  // Converts the tasks in index order, at most threadCount (at least 1) at a time, and returns
  // at once. With no tasks the run ends at once (only the final notification). False with
  // LastErrMsg while a run is working.
  bool Start(int threadCount);
  // Running tasks hold at their next packet; no waiting task starts.
  void Pause();
  void Resume();
  // Breaks the run off: paused workers are let go, running tasks stop promptly, waiting tasks end
  // without starting. With wait, returns once the workers have been joined; without, at once,
  // and the stopped tasks' ends and the run's end follow as notifications once each stopped
  // task has finished its output. Runs no handler.
  void Stop(bool wait);

  bool Working() const;
  bool Paused() const;
  // The number of the latest run (0 before the first Start).
  int RunNumber() const { return runNumber_; }

  // Replaces the conversion of one task (the default is ConvertTask): lets a test or a
  // measurement watch each conversion as the workers call it. Not while working.
  bool SetConverter(Converter converter);

 private:
  struct Task {
    TInputOptions in;
    TOutputOptions out;
    bool hasOutput = false;
    std::string outputError;  // why the task has no output
    TFileStreamInfo facts;    // as reading the input found them, for weighing the task's work
  };
  struct TaskRun;

  struct RunCheck;

  bool RefuseWhileWorking(const char* operation);
  void RememberFacts(const TAVProbe& probe);
  int AppendTask(const std::string& file, TInputOptions& in);
  void JoinWorkers();
  void WorkerMain(int run, TThreadPriority priority, int simultaneous, const std::shared_ptr<RunCheck>& check);
  void LeaveRun(int run, int workers);
  void RunOneTask(int run, int index, TThreadPriority priority, int codecThreads);
  void AtPausePoint(TaskRun& state);
  void PostProgressOf(const TaskRun& state, bool atEnd = false);
  bool WantsPreviewNow(TaskRun& state);

  void WakeTasks();
  void PostProgress(int run, const TProgressInfo& info, bool atEnd);
  void PostTerminate(int run, const TTerminateInfo& info);
  void PostPreview(int run, TPreviewInfo frame);

  Dispatcher dispatcher_;
  OwnerLink<TFFmpegVCL> link_;
  Converter converter_;
  bool avLibLoaded_ = false;
  std::vector<Task> tasks_;  // changed by the owner thread only while not working
  // What reading each added file found, by path, so that a task added again without reading
  // (AddCheckedTask) is weighed as well. Owner thread; only a hint, never a reason to refuse.
  std::unordered_map<std::string, TFileStreamInfo> inputFacts_;
  // Each task's estimated work for the current run (0 = unknown); set by Start, fixed while working.
  std::vector<double> runWork_;
  // Per task of the current run: why it may not write. Written once by the run's first worker
  // (finding them touches the file system, which the owner thread must not wait on).
  std::vector<std::string> runRefusals_;
  int runNumber_ = 0;
  std::vector<std::thread> workers_;

  mutable std::mutex mutex_;
  std::condition_variable gate_;                  // paused workers and workers about to take a task wait here
  bool working_ = false;                          // guarded by mutex_
  std::atomic<bool> paused_{false};               // changed under mutex_, read freely
  std::atomic<bool> stop_{false};                 // changed under mutex_, read freely
  int nextTask_ = 0;                              // guarded by mutex_
  int liveWorkers_ = 0;                           // guarded by mutex_
  int runTaskCount_ = 0;                          // fixed while working
  std::vector<std::pair<int, int>> sharesInUse_;  // guarded by mutex_: the converting tasks and their codec threads
  // The tasks being converted, woken after a pause or a stop is asked for. Taken after mutex_
  // is let go, never with it.
  std::mutex wakeMutex_;
  std::vector<TaskRun*> convertingTasks_;  // guarded by wakeMutex_
};

}  // namespace engine
