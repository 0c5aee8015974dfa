#pragma once
// A dispatcher for programs without an event loop (tests, benchmarks, a headless run): workers
// post into a FIFO, the owner thread runs what was posted when it pumps the queue.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/common/Dispatcher.h"

namespace engine {

class NotificationQueue {
 public:
  NotificationQueue();
  ~NotificationQueue();
  NotificationQueue(const NotificationQueue&) = delete;
  NotificationQueue& operator=(const NotificationQueue&) = delete;

  // The poster to hand to the engine; it stays safe to call after the queue is gone (the
  // notification is then dropped). Any thread.
  Dispatcher dispatcher() const;

  // Runs everything posted so far, in posting order, on the calling thread; returns how many ran.
  // Only the owner thread may pump.
  int RunPending();

  // How many notifications wait to be run. Any thread.
  std::size_t Pending() const;

  // Pumps until `done` holds (checked after every notification and at the start), or until the
  // time-out passes; returns whether `done` held. Owner thread.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> items;
    bool closed = false;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace engine
