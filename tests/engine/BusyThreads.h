#pragma once
// Threads that keep cores busy until they are let go: the load a busy machine puts beside the
// program. Used by the tests and benchmarks that measure under load.
#include <atomic>
#include <thread>
#include <vector>

class BusyThreads {
 public:
  explicit BusyThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        unsigned long long x = 1;
        while (!stop_.load(std::memory_order_relaxed)) {
          for (int n = 0; n < 10000; ++n) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        }
        sink_.store(x, std::memory_order_relaxed);
      });
    }
  }
  ~BusyThreads() {
    stop_.store(true);
    for (auto& t : threads_) t.join();
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long long> sink_{0};
  std::vector<std::thread> threads_;
};
