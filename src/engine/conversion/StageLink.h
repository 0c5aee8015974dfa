#pragma once
// The hand-over from one step of a stream's conversion to the next (decoding, then filtering,
// then encoding and writing). A step takes one item at a time, and the stream's end is an item
// too (one without a frame), so every step sees the same items in the same order whether the
// next one runs on the same thread (the item is handed on by a plain call) or on a thread of its
// own (through a queue). How many threads a task uses changes only where the steps run.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/conversion/FrameQueue.h"

namespace engine {

// Item: a struct whose `frame` member (a smart pointer) is empty at the stream's end.
template <typename Item>
class StageLink {
 public:
  // The step the items go to: false when it failed.
  using Step = std::function<bool(Item)>;

  // Converting thread, before the stages start: the next step runs on the thread that hands
  // the item over ...
  void CallDirectly(Step next) {
    next_ = std::move(next);
    queue_.reset();
  }
  // ... or on a thread of its own that calls Serve(), with at most `capacity` items waiting.
  void Queue(Step next, std::size_t capacity) {
    next_ = std::move(next);
    queue_ = std::make_unique<FrameQueue<Item>>(capacity);
  }
  bool queued() const { return queue_ != nullptr; }

  // The handing thread. False when the item was not taken: the next step failed, the wait for
  // room was given up (`giveUp`, when given, asked as FrameQueue::Push says, at least every
  // `askEvery`), or the hand-over was cancelled.
  bool Hand(Item item, const std::function<bool()>& giveUp, std::chrono::milliseconds askEvery) {
    if (!queue_) return next_(std::move(item));
    return queue_->Push(std::move(item), giveUp, askEvery);
  }

  // The next step's own thread: passes the items on in turn until the stream's end has been
  // passed or the step fails. When the hand-over is cancelled the stream ends where it is: the
  // step still gets the end if `endWhenCancelled` says so.
  void Serve(const std::function<void()>& beforeEach, const std::function<bool()>& endWhenCancelled) {
    for (;;) {
      std::optional<Item> item = queue_->Pop();
      if (!item) {
        if (endWhenCancelled()) next_(Item{});
        return;
      }
      beforeEach();
      const bool end = !item->frame;
      if (!next_(std::move(*item)) || end) return;
    }
  }

  // Any thread once the stages have started: a hand-over waiting for room asks its giveUp again.
  void Wake() {
    if (queue_) queue_->Wake();
  }

  // Any thread: queued items are dropped and both sides stop waiting.
  void Cancel() {
    if (queue_) queue_->Cancel();
  }

 private:
  Step next_;
  std::unique_ptr<FrameQueue<Item>> queue_;
};

}  // namespace engine
