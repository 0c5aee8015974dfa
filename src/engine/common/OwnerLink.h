#pragma once
// How a notification from a worker thread reaches its owner: the threading rule in one place.
#include <memory>
#include <utility>

#include "engine/common/Dispatcher.h"

namespace engine {

// A worker posts a notification through the application's dispatcher and never waits for it; the
// notification runs later on the owner thread. By then the owner may be gone, or a later run (or
// player session) may have begun, so the delivery looks at the owner again and drops what no
// longer belongs to it. Every posted notification holds a share of this link; the owner
// detaches it in its destructor.
//
// Threads: construction and Detach on the owner thread; Post and PostCurrent on any thread; the
// deliveries run on the owner thread.
template <typename Owner>
class OwnerLink {
 public:
  // `current` is the owner's number of its current run or session (owner thread only).
  OwnerLink(Owner* owner, const int* current) : state_(std::make_shared<State>(State{owner, current})) {}

  // Notifications still queued find no owner afterwards.
  void Detach() { state_->owner = nullptr; }

  // Delivers `deliver(owner)` while the owner exists.
  template <typename Deliver>
  void Post(const Dispatcher& dispatcher, Deliver deliver) const {
    if (!dispatcher) return;
    dispatcher([state = state_, deliver = std::move(deliver)]() mutable {
      if (Owner* owner = state->owner) deliver(*owner);
    });
  }

  // Delivers `deliver(owner)` while the owner exists and `number` is still its current run or
  // session.
  template <typename Deliver>
  void PostCurrent(const Dispatcher& dispatcher, int number, Deliver deliver) const {
    Post(dispatcher, [state = state_, number, deliver = std::move(deliver)](Owner& owner) mutable {
      if (number == *state->current) deliver(owner);
    });
  }

 private:
  struct State {
    Owner* owner;        // owner thread only
    const int* current;  // owner thread only
  };
  std::shared_ptr<State> state_;
};

// Calls `handler` through a copy, so that a handler which replaces or clears itself (or its
// owner's other handlers) still runs to its end. An empty handler is not called.
template <typename Handler, typename... Args>
void CallHandler(const Handler& handler, const Args&... args) {
  if (!handler) return;
  const Handler copy = handler;
  copy(args...);
}

}  // namespace engine
