// What the planted-race programs share: two threads take turns through a relaxed flag, which
// orders them in time but gives TSan no happens-before edge, so that each planted access is a race
// to TSan on every run, not only on an unlucky one.
#pragma once

#include <atomic>
#include <thread>

namespace planted {

inline std::atomic<int> gTurn{0};

inline void WaitForTurn(int turn) {
  while (gTurn.load(std::memory_order_relaxed) != turn) std::this_thread::yield();
}
inline void PassTurn(int turn) { gTurn.store(turn, std::memory_order_relaxed); }

// Far more accesses than the smallest history keeps (32K), each to a place of its own (a repeated
// access to one place is not recorded again): afterwards the thread's earlier accesses have lost
// their stacks under TSAN_OPTIONS history_size=0.
inline volatile int gScratch[1 << 18];
[[gnu::noinline]] inline void GoOnWorking() {
  for (int i = 0; i < (1 << 18); ++i) gScratch[i] = i;
}

}  // namespace planted
