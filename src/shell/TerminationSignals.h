#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a call on the thread that owns this object (the UI
// thread), so that a logout, a shutdown or Ctrl+C ends the program as closing its window does
// instead of cutting the outputs off. The process's handler only writes the signal's number
// into a pipe (the one thing a handler may safely do); a socket notifier reads it in the event
// loop. One object at a time; it keeps the handlers until it is destroyed, and restores the
// previous ones then.
#include <signal.h>
#include <QSocketNotifier>
#include <array>
#include <functional>
#include <memory>

namespace shell {

class TerminationSignals {
 public:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the pipe or a handler could not be set up; the signals then end the program
  // as before.
  bool installed() const { return installed_; }
  // What runs, in the event loop, for each signal received; signals that came before it was set
  // are delivered once the loop runs. An empty function lets them pass unnoticed.
  void setHandler(std::function<void(int signal)> handler) { handler_ = std::move(handler); }

 private:
  void readPending();

  int pipe_[2] = {-1, -1};
  std::array<struct sigaction, kSignals.size()> previous_{};
  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> handler_;
};

}  // namespace shell
