#pragma once
// Marks an object that only one thread may use at a time, such as a codec context or a filter
// graph: FFmpeg does not lock them, so a second thread would corrupt them silently. Debug builds
// check it at every use; release builds keep nothing.
#include <atomic>
#include <cassert>
#include <thread>

namespace engine {

class OwnerThread {
 public:
#ifdef NDEBUG
  void Check() {}
  void Release() {}
#else
  // The thread using the object. The first use after Release() makes its thread the owner; a
  // use from any other thread fails the assertion.
  void Check() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner{};
    if (owner_.compare_exchange_strong(owner, self)) return;
    assert(owner == self && "an object of one thread was used from another");
  }
  // The owning thread hands the object on (to a stage thread about to start).
  void Release() { owner_.store(std::thread::id{}); }

 private:
  std::atomic<std::thread::id> owner_{std::this_thread::get_id()};
#endif
};

}  // namespace engine
