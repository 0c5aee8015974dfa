#pragma once
// A program the tests start, its standard output and error read through pipes.
//
// Started with posix_spawn rather than QProcess. QProcess forks with a clone that shares the
// parent's memory, and ThreadSanitizer's handling of that clone releases its own locks from the
// child: another thread of the test, in the runtime at that moment (reporting a race of Qt's
// that the report filter would pass over), then finds them released under it and the runtime
// dies. posix_spawn's clone is glibc's own, unseen by the runtime, and the child only execs.
//
// Used from the thread that made it.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

class SpawnedProgram {
 public:
  SpawnedProgram() = default;
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;
  ~SpawnedProgram();  // a program still running is killed

  // `program` is looked up in PATH unless it holds a '/'. `environment` ("NAME=value") is set
  // over this process's own. Standard input is /dev/null.
  bool start(const QString& program, const QStringList& args, const QStringList& environment = {});
  pid_t pid() const { return pid_; }
  const QString& startError() const { return startError_; }

  // Reads until standard output holds `word`, the program ends, or `ms` pass; whether it holds it.
  bool waitForOutput(const QByteArray& word, int ms);
  // Reads to the end of both pipes and waits for the program to end, at most `ms`.
  bool waitForFinished(int ms);
  bool exitedNormally() const { return finished_ && exitedNormally_; }
  int exitCode() const { return exitCode_; }

  QByteArray out;  // all read so far
  QByteArray err;

 private:
  // Reads what is there, waiting at most `ms` for something; false once both pipes are at end.
  bool readSome(int ms);
  void reap(bool block);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool finished_ = false;
  bool exitedNormally_ = false;
  int exitCode_ = -1;
  QString startError_;
};

}  // namespace testsupport
