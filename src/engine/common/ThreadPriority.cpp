/*
 * Lowers only the calling thread's own priority on Linux, and reports failure as text, with an
 * empty string meaning success. tpIdle moves the thread into the SCHED_IDLE scheduling class
 * through pthread_setschedparam. tpLowest and tpLower set a nice value with setpriority on the
 * thread's own id.
 */
#include "engine/common/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

std::string SetOwnNice(int value) {
  // On Linux the nice value belongs to the thread, addressed by its thread id.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), value) != 0)
    return std::string("Setting the worker's nice value to ") + std::to_string(value) +
           " failed: " + std::strerror(errno);
  return {};
}

}  // namespace

std::string ApplyThreadPriority(TThreadPriority priority) {
  switch (priority) {
    case tpIdle: {
      sched_param param{};
      // SCHED_IDLE accepts only a static priority of 0.
      param.sched_priority = 0;
      const int rc = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
      // pthread_setschedparam returns the error number instead of setting errno, so rc itself is
      // what strerror turns into text.
      if (rc != 0) return std::string("Switching the worker to idle priority failed: ") + std::strerror(rc);
      return {};
    }
    case tpLowest:
      return SetOwnNice(19);
    case tpLower:
      return SetOwnNice(10);
    case tpNormal:
      return {};
  }
  // Reached only for a value outside the enum, since each enumerator returns inside the switch.
  return "Unknown thread priority " + std::to_string(static_cast<int>(priority));
}

}  // namespace engine
