#pragma once
// The memory a group of processes holds together, sampled while a benchmark runs: the sum of
// their proportional set sizes (PSS), so that libraries and pages several of them share count
// once, and the largest such sum seen, with what each process held at that moment.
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
#include <utility>
#include <vector>

class PssSampler {
 public:
  // Samples every `interval` the descendants of this process that `counts` accepts, given their
  // command name.
  // `label` names a counted process in the peak's make-up (by default its command name).
  explicit PssSampler(std::function<bool(const std::string& command)> counts,
                      std::function<std::string(pid_t pid, const std::string& command)> label = {},
                      std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : counts_(std::move(counts)), label_(std::move(label)), thread_([this, interval] {
          while (!stop_.load()) {
            std::vector<std::pair<long, std::string>> parts;
            const long sum = SampleKiB(parts);
            if (sum > peakKiB_.load()) {
              peakKiB_ = sum;
              peakMakeUp_ = MakeUp(std::move(parts));
            }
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

  // After Stop: each process counted in the largest sum, as `label(pid)` gave it, with its PSS
  // in MiB, "x264 512, avi 120, ...", largest first.
  std::string PeakMakeUp() const { return peakMakeUp_; }

  // The last argument of a process's command line: for a conversion, its output file.
  static std::string LastArgument(pid_t pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string arg, last;
    while (std::getline(cmdline, arg, '\0'))
      if (!arg.empty()) last = arg;
    return last;
  }

 private:
  struct Process {
    pid_t parent = 0;
    std::string command;
  };

  static std::string MakeUp(std::vector<std::pair<long, std::string>> parts) {
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::ostringstream text;
    for (const auto& [kib, name] : parts) text << (text.tellp() > 0 ? ", " : "") << name << " " << kib / 1024;
    return text.str();
  }

  long SampleKiB(std::vector<std::pair<long, std::string>>& parts) const {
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
          const long kib = std::atol(line.c_str() + 4);
          sum += kib;
          parts.emplace_back(kib, label_ ? label_(pid, p.command) : p.command);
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
  std::function<std::string(pid_t, const std::string&)> label_;
  std::string peakMakeUp_;  // the sampling thread's until Stop has joined it
  std::atomic<bool> stop_{false};
  std::atomic<long> peakKiB_{0};
  std::thread thread_;
};
