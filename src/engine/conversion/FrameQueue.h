#pragma once
// A small bounded first-in first-out hand-over between two threads of one conversion: one
// producer pushes, one consumer pops. The bound keeps a fast stage from running ahead of a
// slow one with more than a few frames in memory. The items say themselves where a stream ends
// (StageLink.h); the queue only ends when it is cancelled.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {

template <typename T>
class FrameQueue {
 public:
  explicit FrameQueue(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;

  // Producer. Waits while the queue is full; `giveUp`, when given, is asked about every
  // `pollEvery` while waiting and ends the wait when it says so. False when the item was not
  // queued (given up, or the queue was cancelled); the item is then dropped.
  bool Push(T item, const std::function<bool()>& giveUp = {},
            std::chrono::milliseconds pollEvery = std::chrono::milliseconds(20)) {
    std::unique_lock lock(mutex_);
    while (items_.size() >= capacity_ && !cancelled_) {
      if (!giveUp) {
        spaceFreed_.wait(lock);
        continue;
      }
      if (spaceFreed_.wait_for(lock, pollEvery) == std::cv_status::timeout) {
        lock.unlock();
        const bool stop = giveUp();
        lock.lock();
        if (stop) return false;
      }
    }
    if (cancelled_) return false;
    items_.push_back(std::move(item));
    lock.unlock();
    itemAdded_.notify_one();
    return true;
  }

  // Any thread: the hand-over is broken off. What is queued is dropped, both sides stop waiting,
  // and from now on Push fails and Pop returns nothing at once.
  void Cancel() {
    std::deque<T> dropped;
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      dropped.swap(items_);
    }
    itemAdded_.notify_all();
    spaceFreed_.notify_all();
  }

  // Consumer. Waits for the next item; nothing once the queue is cancelled.
  std::optional<T> Pop() {
    std::unique_lock lock(mutex_);
    itemAdded_.wait(lock, [this] { return !items_.empty() || cancelled_; });
    if (cancelled_) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    lock.unlock();
    spaceFreed_.notify_one();
    return item;
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable itemAdded_;
  std::condition_variable spaceFreed_;
  std::deque<T> items_;
  bool cancelled_ = false;
};

}  // namespace engine
