#include "engine/conversion/FFmpegVCL.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

#include "engine/common/AVLibrary.h"
#include "engine/conversion/CodecThreadShare.h"
#include "engine/conversion/MemoryReturn.h"
#include "engine/conversion/RunConflicts.h"
#include "engine/conversion/TaskWork.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(500);
constexpr auto kPreviewInterval = std::chrono::milliseconds(500);
// A pause or a stop wakes a task wherever it waits; a task waiting for its stages still comes
// back this often to report its progress.
constexpr auto kWaitingTaskReport = std::chrono::milliseconds(100);

std::string OutOfRange(int task, std::size_t count) {
  return "Task index " + std::to_string(task) + " is out of range (" + std::to_string(count) + " tasks).";
}

}  // namespace

// What the run's first worker checks before any task starts; the others wait for it.
struct TFFmpegVCL::RunCheck {
  std::once_flag once;
  std::vector<TaskFiles> files;
};

// Per-task state of the worker that converts it, living while it converts. Which thread touches
// what: the task's threads write the figures (atomics; the stage thread that writes packets
// too); the worker's converting thread reports them (reported, lastProgress); the thread that
// encodes the picture, a stage thread in most layouts, times the previews (previewed,
// lastPreview); the owner thread wakes the task through `wake` (under wakeMutex_).
struct TFFmpegVCL::TaskRun {
  int run = 0;
  int index = 0;
  ConversionProgress progress;
  bool reported = false;
  Clock::time_point lastProgress{};
  bool previewed = false;
  Clock::time_point lastPreview{};
  std::function<void()> wake;
};

TFFmpegVCL::TFFmpegVCL(Dispatcher dispatcher)
    : dispatcher_(std::move(dispatcher)), link_(this, &runNumber_), converter_(&ConvertTask) {}

TFFmpegVCL::~TFFmpegVCL() {
  Stop(true);
  link_.Detach();
}

bool TFFmpegVCL::LoadAVLib(const std::string&) {
  std::string error;
  avLibLoaded_ = CheckAVLibraries(error);
  if (!avLibLoaded_) LastErrMsg = error;
  return avLibLoaded_;
}

bool TFFmpegVCL::RefuseWhileWorking(const char* operation) {
  if (!Working()) return false;
  LastErrMsg = std::string("Cannot ") + operation + " while working.";
  return true;
}

int TFFmpegVCL::AddTask(const std::string& file, TInputOptions& in) {
  if (RefuseWhileWorking("AddTask")) return -1;
  if (file.empty()) {
    LastErrMsg = "No input file name given.";
    return -1;
  }
  // Opened, checked and closed again: a long list holds no open files.
  TAVProbe probe;
  if (!probe.LoadFile(file, in.FileFormat)) {
    LastErrMsg = probe.LastErrMsg.empty() ? "Cannot open input file " + file : probe.LastErrMsg;
    return -1;
  }
  RememberFacts(probe);
  return AppendTask(file, in);
}

int TFFmpegVCL::AddTask(const TAVProbe& probed, TInputOptions& in) {
  if (RefuseWhileWorking("AddTask")) return -1;
  if (probed.FileName.empty()) {
    LastErrMsg = "The probe holds no readable file" + (probed.LastErrMsg.empty() ? "." : ": " + probed.LastErrMsg);
    return -1;
  }
  if (probed.FileFormat != in.FileFormat) {
    LastErrMsg = probed.FileName + " was read as format \"" + probed.FileFormat + "\", not \"" + in.FileFormat + "\".";
    return -1;
  }
  RememberFacts(probed);
  return AppendTask(probed.FileName, in);
}

int TFFmpegVCL::AddCheckedTask(const std::string& file, TInputOptions& in) {
  if (RefuseWhileWorking("AddCheckedTask")) return -1;
  if (file.empty()) {
    LastErrMsg = "No input file name given.";
    return -1;
  }
  return AppendTask(file, in);
}

void TFFmpegVCL::RememberFacts(const TAVProbe& probe) {
  // Facts only weigh tasks against each other; a list of this many files would be rare, and
  // forgetting them costs no more than a less even share of the cores.
  constexpr std::size_t kMostRemembered = 1 << 16;
  if (inputFacts_.size() >= kMostRemembered) inputFacts_.clear();
  inputFacts_[probe.FileName] = probe.FileStreamInfo;
}

int TFFmpegVCL::AppendTask(const std::string& file, TInputOptions& in) {
  if (in.FileName.empty()) in.FileName = file;
  Task task;
  task.in = in;
  task.in.FileName = file;
  if (const auto known = inputFacts_.find(file); known != inputFacts_.end()) task.facts = known->second;
  task.outputError = "No output file was set for input file " + file + ".";
  tasks_.push_back(std::move(task));
  return static_cast<int>(tasks_.size()) - 1;
}

bool TFFmpegVCL::SetOutputFile(int task, const std::string& path, TOutputOptions& out) {
  if (RefuseWhileWorking("SetOutputFile")) return false;
  if (task < 0 || static_cast<std::size_t>(task) >= tasks_.size()) {
    LastErrMsg = OutOfRange(task, tasks_.size());
    return false;
  }
  Task& t = tasks_[static_cast<std::size_t>(task)];
  t.hasOutput = false;
  if (path.empty()) {
    t.outputError = LastErrMsg = "No output file name given for input file " + t.in.FileName + ".";
    return false;
  }
  if (out.FileName.empty()) out.FileName = path;
  TOutputOptions copy = out;
  copy.FileName = path;
  const std::string reason = ValidateOutput(t.in, copy);
  if (!reason.empty()) {
    t.outputError = LastErrMsg = reason;
    return false;
  }
  t.out = std::move(copy);
  t.hasOutput = true;
  t.outputError.clear();
  return true;
}

bool TFFmpegVCL::RemoveTask(int task) {
  if (RefuseWhileWorking("RemoveTask")) return false;
  if (task < 0 || static_cast<std::size_t>(task) >= tasks_.size()) {
    LastErrMsg = OutOfRange(task, tasks_.size());
    return false;
  }
  tasks_.erase(tasks_.begin() + task);
  return true;
}

const TInputOptions* TFFmpegVCL::TaskInput(int task) const {
  if (task < 0 || static_cast<std::size_t>(task) >= tasks_.size()) return nullptr;
  return &tasks_[static_cast<std::size_t>(task)].in;
}

bool TFFmpegVCL::ClearTasks() {
  if (RefuseWhileWorking("ClearTasks")) return false;
  tasks_.clear();
  return true;
}

bool TFFmpegVCL::SetConverter(Converter converter) {
  if (RefuseWhileWorking("SetConverter")) return false;
  converter_ = converter ? std::move(converter) : Converter(&ConvertTask);
  return true;
}

bool TFFmpegVCL::Working() const {
  std::lock_guard lock(mutex_);
  return working_;
}

bool TFFmpegVCL::Paused() const { return paused_.load(); }

bool TFFmpegVCL::Start(int threadCount) {
  if (RefuseWhileWorking("Start")) return false;
  JoinWorkers();  // the previous run's workers have ended or are posting their last notification
  ++runNumber_;
  const int run = runNumber_;
  const int count = static_cast<int>(tasks_.size());
  const int workers = std::min(std::max(threadCount, 1), count);

  runWork_.clear();
  for (const auto& t : tasks_) runWork_.push_back(t.hasOutput ? EstimateTaskWork(t.facts, t.out) : 0.0);

  auto check = std::make_shared<RunCheck>();
  check->files.reserve(tasks_.size());
  for (const auto& t : tasks_) check->files.push_back({t.in.FileName, t.hasOutput ? t.out.FileName : std::string()});

  {
    std::lock_guard lock(mutex_);
    stop_ = false;
    paused_ = false;
    nextTask_ = 0;
    runTaskCount_ = count;
    sharesInUse_.clear();
    liveWorkers_ = workers;
    working_ = workers > 0;
  }
  if (workers == 0) {
    PostTerminate(run, TTerminateInfo{-1, true, false, {}});
    return true;
  }
  KeepLargeBlocksApart();
  const TThreadPriority priority = ThreadPriority;
  workers_.reserve(static_cast<std::size_t>(workers));
  int started = 0;
  std::string failure;
  for (; started < workers; ++started) {
    try {
      workers_.emplace_back([this, run, priority, workers, check] { WorkerMain(run, priority, workers, check); });
    } catch (const std::exception& e) {
      failure = e.what();
      break;
    }
  }
  if (started < workers) {
    // The system refused a thread: the run goes on with those that started. Without any, it
    // does not start at all.
    av_log(nullptr, AV_LOG_WARNING, "Starting conversion thread %d of %d failed: %s\n", started + 1, workers,
           failure.c_str());
    if (started == 0) {
      std::lock_guard lock(mutex_);
      working_ = false;
      liveWorkers_ = 0;
      LastErrMsg = "Cannot start a conversion thread: " + failure;
      return false;
    }
    LeaveRun(run, workers - started);
  }
  return true;
}

void TFFmpegVCL::Pause() {
  {
    std::lock_guard lock(mutex_);
    if (working_ && !stop_) paused_ = true;
  }
  WakeTasks();
}

void TFFmpegVCL::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  gate_.notify_all();
}

void TFFmpegVCL::Stop(bool wait) {
  {
    std::lock_guard lock(mutex_);
    if (working_) stop_ = true;
    paused_ = false;
  }
  gate_.notify_all();
  WakeTasks();
  if (wait) JoinWorkers();
}

// Any thread: the tasks being converted look at the run's state again at once.
void TFFmpegVCL::WakeTasks() {
  std::lock_guard lock(wakeMutex_);
  for (TaskRun* task : convertingTasks_) {
    if (task->wake) task->wake();
  }
}

void TFFmpegVCL::JoinWorkers() {
  const auto self = std::this_thread::get_id();
  for (auto& worker : workers_) {
    if (worker.get_id() == self) return;  // called from a notification run on a worker: cannot join itself
  }
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
  workers_.clear();
}

void TFFmpegVCL::WorkerMain(int run, TThreadPriority priority, int simultaneous,
                            const std::shared_ptr<RunCheck>& check) {
  // Before any codec opens, so the codec's own threads inherit the priority.
  const std::string priorityError = ApplyThreadPriority(priority);
  if (!priorityError.empty()) av_log(nullptr, AV_LOG_WARNING, "%s\n", priorityError.c_str());
  std::call_once(check->once, [&] { runRefusals_ = FindOutputConflicts(check->files); });

  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (;;) {
    int index = -1;
    int codecThreads = 0;
    {
      std::unique_lock lock(mutex_);
      // A pause holds back the next task; with none left the run ends, paused or not, so that
      // its end (and the action after it) is not held until the user continues.
      gate_.wait(lock, [&] { return !paused_ || stop_ || nextTask_ >= runTaskCount_; });
      if (stop_ || nextTask_ >= runTaskCount_) break;
      index = nextTask_++;
      // Several tasks at once share the cores instead of each starting a thread per core, each
      // by its work against the tasks converting beside it; a task followed only by far lighter
      // ones takes the cores they will leave.
      std::vector<RunningTask> running;
      for (const auto& [task, threads] : sharesInUse_)
        running.push_back({runWork_[static_cast<std::size_t>(task)], threads});
      codecThreads = CodecThreadsForTask(cores, simultaneous, runWork_, index, running);
      sharesInUse_.emplace_back(index, codecThreads);
    }
    RunOneTask(run, index, priority, codecThreads);
    std::lock_guard lock(mutex_);
    std::erase_if(sharesInUse_, [index](const auto& share) { return share.first == index; });
  }

  LeaveRun(run, 1);
}

// The last worker out ends the tasks that never started and the run. The engine is idle
// before the final notification is posted, so its handler may change the task list.
void TFFmpegVCL::LeaveRun(int run, int workers) {
  int firstUnstarted = 0, count = 0;
  {
    std::lock_guard lock(mutex_);
    liveWorkers_ -= workers;
    if (liveWorkers_ > 0) return;
    firstUnstarted = nextTask_;
    count = runTaskCount_;
    nextTask_ = runTaskCount_;
    working_ = false;
    paused_ = false;
    stop_ = false;
  }
  for (int i = firstUnstarted; i < count; ++i) PostTerminate(run, TTerminateInfo{i, false, false, {}});
  PostTerminate(run, TTerminateInfo{-1, true, false, {}});
}

void TFFmpegVCL::RunOneTask(int run, int index, TThreadPriority priority, int codecThreads) {
  const Task& task = tasks_[static_cast<std::size_t>(index)];
  const std::string& refusal = runRefusals_[static_cast<std::size_t>(index)];
  if (!task.hasOutput || !refusal.empty()) {
    PostTerminate(run, TTerminateInfo{index, false, true, task.hasOutput ? refusal : task.outputError});
    return;
  }

  TaskRun state;
  state.run = run;
  state.index = index;
  ConversionControl control;
  control.stopRequested = [this] { return stop_.load(std::memory_order_relaxed); };
  control.pausePoint = [this, &state] { AtPausePoint(state); };
  control.pauseRequested = [this] { return paused_.load(std::memory_order_relaxed); };
  control.wantPreview = [this, &state] { return WantsPreviewNow(state); };
  control.preview = [this, &state](int width, int height, std::vector<uint8_t> rgb24) {
    PostPreview(state.run, TPreviewInfo{state.index, width, height, std::move(rgb24)});
  };
  control.maxCodecThreads = codecThreads;
  control.threadPriority = priority;
  control.wakeOnChange = [this, &state](std::function<void()> wake) {
    std::lock_guard lock(wakeMutex_);
    state.wake = std::move(wake);
  };
  control.askEvery = kWaitingTaskReport;
  struct Converting {
    TFFmpegVCL& engine;
    TaskRun& state;
    Converting(TFFmpegVCL& e, TaskRun& s) : engine(e), state(s) {
      std::lock_guard lock(engine.wakeMutex_);
      engine.convertingTasks_.push_back(&state);
    }
    ~Converting() {
      std::lock_guard lock(engine.wakeMutex_);
      std::erase(engine.convertingTasks_, &state);
    }
  } converting(*this, state);

  TTerminateInfo end;
  end.TaskIndex = index;
  try {
    const ConversionResult result = converter_(task.in, task.out, control, state.progress);
    if (result.stopped || (!result.finished && result.error.empty() && stop_.load())) {
      // Broken off by Stop. A failure while finishing the stopped task comes as an error and
      // is reported, since its output is gone.
      end.Finished = false;
      // One broken off before its first report still tells where it stopped: its output is no
      // longer what an earlier run may have left there.
      if (!state.reported) PostProgressOf(state, true);
    } else {
      end.Exception = !result.error.empty();
      end.ExceptionMsg = result.error;
      end.Finished = result.finished && !end.Exception;
      // A task shorter than the progress interval reported only its start: the row is to show
      // the time and size the task ended with.
      if (end.Finished) PostProgressOf(state, true);
      if (end.Finished && !result.warning.empty()) {
        // Converted to the end of a cut-short input: the output is complete as far as the input
        // goes, and the user is told what is missing.
        end.Exception = true;
        end.ExceptionMsg = result.warning;
      }
    }
  } catch (const std::exception& e) {
    end.Exception = true;
    end.ExceptionMsg = "Converting " + task.in.FileName + " failed: " + e.what();
  } catch (...) {
    end.Exception = true;
    end.ExceptionMsg = "Converting " + task.in.FileName + " failed for an unknown reason.";
  }
  // The task's objects are gone: what they took is given back before the next task takes more.
  ReturnFreedMemory();
  PostTerminate(run, end);
}

void TFFmpegVCL::AtPausePoint(TaskRun& state) {
  if (paused_.load() && !stop_.load()) {
    std::unique_lock lock(mutex_);
    gate_.wait(lock, [&] { return !paused_ || stop_; });
  }
  if (stop_.load(std::memory_order_relaxed)) return;
  const auto now = Clock::now();
  if (state.reported && now - state.lastProgress < kProgressInterval) return;
  state.reported = true;
  state.lastProgress = now;
  PostProgressOf(state);
}

void TFFmpegVCL::PostProgressOf(const TaskRun& state, bool atEnd) {
  const ConversionProgress& p = state.progress;
  TProgressInfo info;
  info.TaskIndex = state.index;
  info.FileIndex = 0;
  info.FrameNumber = static_cast<int32_t>(std::min<int64_t>(p.FrameNumber.load(), INT32_MAX));
  info.FPS = static_cast<int32_t>(std::lround(p.FPS.load()));
  info.Quality = static_cast<float>(p.Quality.load());
  info.BitRate = static_cast<float>(p.BitRate.load());
  info.CurrentSize = p.CurrentSize.load();
  info.CurrentDuration = p.CurrentDuration.load();
  info.TotalDuration = p.TotalDuration.load();
  PostProgress(state.run, info, atEnd);
}

bool TFFmpegVCL::WantsPreviewNow(TaskRun& state) {
  if (!Preview.load(std::memory_order_relaxed) || paused_.load() || stop_.load()) return false;
  const auto now = Clock::now();
  if (state.previewed && now - state.lastPreview < kPreviewInterval) return false;
  state.previewed = true;
  state.lastPreview = now;
  return true;
}

// Each notification looks at the engine again when it is delivered, on the owner thread.
// The figures a task ended with belong to its end, which is delivered while paused too: a task
// that finished just as the user paused would otherwise keep the figures of an earlier report.
void TFFmpegVCL::PostProgress(int run, const TProgressInfo& info, bool atEnd) {
  link_.PostCurrent(dispatcher_, run, [run, info, atEnd](TFFmpegVCL& engine) {
    if (atEnd || !engine.Paused()) CallHandler(engine.OnProgress, run, info);
  });
}

void TFFmpegVCL::PostTerminate(int run, const TTerminateInfo& info) {
  link_.PostCurrent(dispatcher_, run, [run, info](TFFmpegVCL& engine) { CallHandler(engine.OnTerminate, run, info); });
}

void TFFmpegVCL::PostPreview(int run, TPreviewInfo frame) {
  link_.PostCurrent(dispatcher_, run, [run, frame = std::move(frame)](TFFmpegVCL& engine) {
    if (engine.Preview.load()) CallHandler(engine.OnPreview, run, frame);
  });
}

}  // namespace engine
