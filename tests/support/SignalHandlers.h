#pragma once
// The process's handlers of SIGINT and SIGTERM, to see that a library left them alone.
#include <signal.h>

#include <vector>

namespace testsupport {

inline std::vector<void (*)(int)> TerminationHandlers() {
  std::vector<void (*)(int)> handlers;
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    handlers.push_back(now.sa_handler);
  }
  return handlers;
}

}  // namespace testsupport
