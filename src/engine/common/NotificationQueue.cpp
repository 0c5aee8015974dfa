/*
 * Keeps a FIFO of notifications in state shared by the queue and every dispatcher it hands out.
 * Dispatchers hold only a weak reference, so a post after the queue is gone is dropped. Workers
 * append under the mutex and wake the owner thread, which runs items through RunPending or
 * RunUntil.
 */
#include "engine/common/NotificationQueue.h"

#include <utility>

namespace engine {

NotificationQueue::NotificationQueue() : shared_(std::make_shared<Shared>()) {}

NotificationQueue::~NotificationQueue() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  // Closing under the lock makes a dispatcher that already holds the state drop its notification
  // instead of queueing it.
  shared_->items.clear();
}

Dispatcher NotificationQueue::dispatcher() const {
  std::weak_ptr<Shared> weak = shared_;
  return [weak](std::function<void()> notification) {
    const auto shared = weak.lock();
    if (!shared) return;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->closed) return;
      shared->items.push_back(std::move(notification));
    }
    shared->posted.notify_all();
  };
}

std::size_t NotificationQueue::Pending() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->items.size();
}

int NotificationQueue::RunPending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(shared_->mutex);
    // Taking the whole batch first means notifications posted while it runs wait for the next
    // call.
    batch.swap(shared_->items);
  }
  int ran = 0;
  for (auto& notification : batch) {
    notification();
    ++ran;
  }
  return ran;
}

bool NotificationQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    std::function<void()> next;
    {
      std::unique_lock lock(shared_->mutex);
      // This is false only at the deadline with nothing queued; done() then gets one last check.
      if (!shared_->posted.wait_until(lock, deadline, [&] { return !shared_->items.empty(); })) return done();
      next = std::move(shared_->items.front());
      shared_->items.pop_front();
    }
    // Each notification runs outside the lock, so it may post further notifications.
    next();
  }
}

}  // namespace engine
