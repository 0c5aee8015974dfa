#pragma once
// A small bounded first-in first-out hand-over between two threads of one conversion: one
// producer pushes, one consumer pops. The bound keeps a fast stage from running ahead of a
// slow one with more than a few frames in memory. The items say themselves where a stream ends
// (StageLink.h); the queue only ends when it is cancelled.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

  // Producer. Waits while the queue is full. With `giveUp`, the producer asks it as the wait
  // begins, whenever Wake() is called meanwhile, and when `askEvery` has passed without either;
  // it ends the wait when it says so. False when the item was not queued (given up, or the
  // queue was cancelled); the item is then dropped.
  bool Push(T item, const std::function<bool()>& giveUp = {},
            std::chrono::milliseconds askEvery = std::chrono::milliseconds(20)) {
    std::unique_lock lock(mutex_);
    auto full = [this] { return items_.size() >= capacity_ && !cancelled_; };
    while (full()) {
      if (!giveUp) {
        spaceFreed_.wait(lock);
        continue;
      }
      // A change made before this count is taken is seen by giveUp, one made after it wakes
      // the wait below.
      const std::uint64_t seen = wakes_;
      lock.unlock();
      const bool stop = giveUp();
      lock.lock();
      if (stop) return false;
      spaceFreed_.wait_for(lock, askEvery, [&] { return !full() || wakes_ != seen; });
    }
    if (cancelled_) return false;
    items_.push_back(std::move(item));
    lock.unlock();
    itemAdded_.notify_one();
    return true;
  }

  // Any thread: a producer waiting for room with a `giveUp` asks it again at once.
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      ++wakes_;
    }
    spaceFreed_.notify_all();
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
  std::uint64_t wakes_ = 0;
};

}  // namespace engine
