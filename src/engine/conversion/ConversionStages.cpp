/*
 * Implements the pause gate and the stage threads. The gate is an atomic flag that can be read
 * without the lock, with a condition variable that waiters sleep on. The stage threads keep a
 * mutex-guarded count of work still running, plus a wake counter. WaitUntilDone waits on both
 * counters, and Join, which the destructor also calls, joins every thread started.
 */
#include "engine/conversion/ConversionStages.h"

#include <system_error>

extern "C" {
#include <libavutil/log.h>
}

namespace engine {

void PauseGate::Close() {
  std::lock_guard lock(mutex_);
  closed_.store(true);
}

void PauseGate::Open() {
  {
    std::lock_guard lock(mutex_);
    // Cleared under the mutex so that a Pass between its check and its sleep cannot miss the
    // notify below.
    closed_.store(false);
  }
  opened_.notify_all();
}

void PauseGate::Pass() {
  // While the gate is open, passing it costs one atomic load per frame and no lock.
  if (!closed_.load()) return;
  std::unique_lock lock(mutex_);
  opened_.wait(lock, [this] { return !closed_.load(); });
}

std::string StageThreads::Start(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the thread exists, so a WaitUntilDone cannot see zero before the work has
    // begun. The catch below undoes the count when the thread cannot be created.
    ++running_;
  }
  try {
    threads_.emplace_back([this, work = std::move(work)] {
      const std::string priorityError = ApplyThreadPriority(priority_);
      if (!priorityError.empty()) av_log(nullptr, AV_LOG_WARNING, "%s\n", priorityError.c_str());
      work();
      {
        std::lock_guard lock(mutex_);
        --running_;
      }
      finished_.notify_all();
    });
  } catch (const std::system_error& e) {
    std::lock_guard lock(mutex_);
    --running_;
    return std::string("Starting a conversion thread failed: ") + e.what();
  }
  return {};
}

void StageThreads::WaitUntilDone(const std::function<void()>& poll, std::chrono::milliseconds pollEvery) {
  std::unique_lock lock(mutex_);
  while (running_ > 0) {
    // A change made before this count is taken is seen by poll, one made after it wakes the
    // wait below.
    const std::uint64_t seen = wakes_;
    lock.unlock();
    if (poll) poll();
    lock.lock();
    // Returns early once every stage has ended or once a Wake has raised the count since it was
    // read.
    finished_.wait_for(lock, pollEvery, [&] { return running_ == 0 || wakes_ != seen; });
  }
}

void StageThreads::Wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakes_;
  }
  finished_.notify_all();
}

void StageThreads::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace engine
