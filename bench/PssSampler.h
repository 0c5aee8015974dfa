#pragma once
// The memory a group of processes holds together, sampled while a benchmark runs: the sum of
// their proportional set sizes (PSS), so that libraries and pages several of them share count
// once, and the largest such sum seen.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

class PssSampler {
 public:
  // Samples every `interval` the descendants of this process that `counts` accepts, given their
  // command name.
  explicit PssSampler(std::function<bool(const std::string& command)> counts,
                      std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : counts_(std::move(counts)), thread_([this, interval] {
          while (!stop_.load()) {
            peakKiB_ = std::max(peakKiB_.load(), SampleKiB());
            std::this_thread::sleep_for(interval);
          }
        }) {}
  ~PssSampler() { Stop(); }
  PssSampler(const PssSampler&) = delete;
  PssSampler& operator=(const PssSampler&) = delete;

  // Ends the sampling; the largest sum seen, in KiB.
  long Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return peakKiB_.load();
  }

 private:
  struct Process {
    pid_t parent = 0;
    std::string command;
  };

  long SampleKiB() const {
    std::map<pid_t, Process> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (command) state ppid ...": the command may hold spaces and parentheses.
      const auto open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      char state = 0;
      Process p;
      rest >> state >> p.parent;
      p.command = line.substr(open + 1, close - open - 1);
      all[static_cast<pid_t>(std::atol(name.c_str()))] = p;
    }
    long sum = 0;
    for (const auto& [pid, p] : all) {
      if (!counts_(p.command) || !DescendsFromUs(all, pid)) continue;
      std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
      for (std::string line; std::getline(rollup, line);) {
        if (line.rfind("Pss:", 0) == 0) {
          sum += std::atol(line.c_str() + 4);
          break;
        }
      }
    }
    return sum;
  }

  static bool DescendsFromUs(const std::map<pid_t, Process>& all, pid_t pid) {
    const pid_t self = getpid();
    for (int depth = 0; depth < 16; ++depth) {
      const auto it = all.find(pid);
      if (it == all.end()) return false;
      pid = it->second.parent;
      if (pid == self) return true;
    }
    return false;
  }

  std::function<bool(const std::string&)> counts_;
  std::atomic<bool> stop_{false};
  std::atomic<long> peakKiB_{0};
  std::thread thread_;
};
