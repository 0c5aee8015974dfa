#include "shell/TerminationSignals.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace shell {
namespace {

// The pipe's writing end as the handler sees it; -1 while no object is installed.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

extern "C" void WriteSignalNumber(int signal) {
  const int savedErrno = errno;
  const int fd = g_writeEnd.load();
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will end the program; this one may be lost.
    [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
  }
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  if (g_writeEnd.load() >= 0 || pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_writeEnd.store(pipe_[1]);
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readPending(); });
  struct sigaction action {};
  action.sa_handler = WriteSignalNumber;
  sigemptyset(&action.sa_mask);
  // Reads and writes of the workers that the signal interrupts carry on as if nothing happened.
  action.sa_flags = SA_RESTART;
  installed_ = true;
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (sigaction(kSignals[i], &action, &previous_[i]) != 0) {
      installed_ = false;
      previous_[i].sa_handler = SIG_DFL;
    }
  }
}

TerminationSignals::~TerminationSignals() {
  if (pipe_[1] < 0) return;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  g_writeEnd.store(-1);
  notifier_.reset();
  close(pipe_[0]);
  close(pipe_[1]);
}

void TerminationSignals::readPending() {
  unsigned char numbers[16];
  ssize_t n;
  while ((n = read(pipe_[0], numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (handler_) handler_(numbers[i]);
    }
  }
}

}  // namespace shell
