#pragma once
// What lets the stages of one conversion (reading and decoding, filtering, encoding and
// writing) run side by side: the threads they run on and the gate that holds them while the
// task is paused. The stages hand frames to each other through StageLink.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/ThreadPriority.h"

namespace engine {

// Closed by the converting thread while it waits at its pause point; the stage threads pass it
// between frames, so that a paused task stops everywhere, not only where it reads.
class PauseGate {
 public:
  // Converting thread.
  void Close();
  void Open();
  // Stage threads: returns at once while open, else when the gate opens again.
  void Pass();

 private:
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::condition_variable opened_;
};

// The threads of one task's stages. Each takes the task's priority before its work, so that a
// task at low priority stays there on every core it uses, and reports when it is done.
// Owned and driven by the converting thread.
class StageThreads {
 public:
  explicit StageThreads(TThreadPriority priority) : priority_(priority) {}
  StageThreads(const StageThreads&) = delete;
  StageThreads& operator=(const StageThreads&) = delete;
  ~StageThreads() { Join(); }

  // "" or why the thread could not be started.
  std::string Start(std::function<void()> work);

  // Waits until every started stage has done its work, calling `poll` as the wait begins,
  // whenever Wake() is called meanwhile, and when `pollEvery` has passed without either (the
  // converting thread keeps watching for a stop and a pause while the stages finish).
  void WaitUntilDone(const std::function<void()>& poll, std::chrono::milliseconds pollEvery);
  // Any thread: a WaitUntilDone under way polls again at once.
  void Wake();

  void Join();

 private:
  const TThreadPriority priority_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable finished_;
  int running_ = 0;
  std::uint64_t wakes_ = 0;
};

}  // namespace engine
