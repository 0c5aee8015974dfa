/*
 * Runs a child program through posix_spawnp with standard input from /dev/null and standard output
 * and error each sent into its own pipe, then collects what it writes and how it ended. start
 * builds argv and an environment made of this process's own entries plus the overrides. readSome
 * polls both read ends, appends to out or err, and closes each end at end of file. reap records
 * the exit status once. waitForOutput and waitForFinished loop over readSome in 100 ms polls, and
 * the destructor kills and reaps a child still running.
 */
#include "support/SpawnedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {

// The pointers point into each QByteArray's own buffer, so they stay valid only while `strings`
// lives unchanged; the trailing null ends the argv or envp array.
std::vector<char*> Pointers(std::vector<QByteArray>& strings) {
  std::vector<char*> pointers;
  for (QByteArray& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// This process's environment with `overrides` ("NAME=value") set over it.
std::vector<QByteArray> EnvironmentWith(const QStringList& overrides) {
  std::vector<QByteArray> set;
  for (const QString& o : overrides) set.push_back(o.toLocal8Bit());
  std::vector<QByteArray> all;
  for (char** e = environ; *e; ++e) {
    const QByteArray entry(*e);
    // The name keeps its '=': "HOME=/x" gives "HOME=", which an override "HOME=/y" starts with, so
    // the inherited entry is dropped and the override is appended last, while "HOMEDIR=..." is
    // kept.
    const QByteArray name = entry.left(entry.indexOf('=') + 1);
    bool replaced = false;
    for (const QByteArray& o : set) replaced = replaced || o.startsWith(name);
    if (!replaced) all.push_back(entry);
  }
  all.insert(all.end(), set.begin(), set.end());
  return all;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

SpawnedProgram::~SpawnedProgram() {
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
}

bool SpawnedProgram::start(const QString& program, const QStringList& args, const QStringList& environment) {
  std::vector<QByteArray> argStrings{program.toLocal8Bit()};
  for (const QString& a : args) argStrings.push_back(a.toLocal8Bit());
  std::vector<QByteArray> envStrings = EnvironmentWith(environment);
  std::vector<char*> argv = Pointers(argStrings);
  std::vector<char*> envp = Pointers(envStrings);

  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the raw pipe ends out of the child; only the dup2 copies on descriptors 1 and
  // 2 survive exec, because dup2 does not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    startError_ = QString("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    startError_ = QString("pipe: ") + std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  const int rc = posix_spawnp(&pid_, argStrings[0].constData(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or read would never return 0 and readSome would never see
  // end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (rc != 0) {
    pid_ = -1;
    startError_ = QString("starting %1: %2").arg(program, std::strerror(rc));
    CloseFd(outFd_);
    CloseFd(errFd_);
    return false;
  }
  return true;
}

bool SpawnedProgram::readSome(int ms) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  // revents start at 0, so an interrupted poll reads nothing and returns true for the caller to
  // loop again.
  if (poll(fds, 2, ms) < 0 && errno != EINTR) return false;
  QByteArray* targets[2] = {&out, &err};
  int* ends[2] = {&outFd_, &errFd_};
  for (int i = 0; i < 2; ++i) {
    if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = read(*ends[i], buffer, sizeof buffer);
    if (n > 0) {
      targets[i]->append(buffer, n);
    } else if (n == 0 || errno != EINTR) {
      CloseFd(*ends[i]);
    }
  }
  return outFd_ >= 0 || errFd_ >= 0;
}

void SpawnedProgram::reap(bool block) {
  if (pid_ <= 0 || finished_) return;
  int status = 0;
  pid_t got;
  // With WNOHANG a child still running makes waitpid return 0, which leaves finished_ false.
  while ((got = waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != pid_) return;
  finished_ = true;
  exitedNormally_ = WIFEXITED(status);
  // A child ended by a signal records exit code -1.
  exitCode_ = exitedNormally_ ? WEXITSTATUS(status) : -1;
}

bool SpawnedProgram::waitForOutput(const QByteArray& word, int ms) {
  QElapsedTimer waited;
  waited.start();
  while (!out.contains(word) && waited.elapsed() < ms) {
    if (!readSome(100)) break;
  }
  return out.contains(word);
}

bool SpawnedProgram::waitForFinished(int ms) {
  QElapsedTimer waited;
  waited.start();
  // The pipes are drained first; while anything holds their write ends open, this loop can use the
  // whole budget before reaping starts.
  while (waited.elapsed() < ms && readSome(100)) {
  }
  while (!finished_ && waited.elapsed() < ms) {
    reap(false);
    if (!finished_) usleep(10000);
  }
  return finished_;
}

}  // namespace testsupport
