#pragma once
// A folder seen through a FUSE file system that opens files as slowly as a distant share, and
// as the test tells it (tests/helpers/slow_share_fs.cpp): files there are regular files, opened
// by path like any other, whose open the test can delay or hold until it lets it go.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class SlowShare {
 public:
  // Mounts `folder` at `mountPoint` (made if missing), controlled through `controlFile`.
  SlowShare(const QString& helper, const QString& folder, const QString& mountPoint, const QString& controlFile)
      : mountPoint_(mountPoint), control_(controlFile) {
    QDir().mkpath(mountPoint);
    tell(QString());
    std::vector<std::string> args{QFile::encodeName(helper).toStdString(), QFile::encodeName(folder).toStdString(),
                                  QFile::encodeName(mountPoint).toStdString(),
                                  QFile::encodeName(controlFile).toStdString()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return;
    }
    mounted_ = QTest::qWaitFor([&] { return MountedAt(mountPoint) || Ended(); }, 5000) && MountedAt(mountPoint);
  }
  ~SlowShare() {
    tell(QString());  // lets every held open go
    if (pid_ > 0) {
      if (!Ended()) ::kill(pid_, SIGTERM);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  SlowShare(const SlowShare&) = delete;
  SlowShare& operator=(const SlowShare&) = delete;

  // False where FUSE cannot be mounted (no /dev/fuse, no permission, no helper).
  bool mounted() const { return mounted_; }
  QString path(const QString& name) const { return QDir(mountPoint_).filePath(name); }
  // What each open does from now on: "" none, "300" waits 300 ms, "hold", "hold-reopen".
  void tell(const QString& word) const {
    QFile f(control_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(word.toUtf8());
  }

 private:
  static bool MountedAt(const QString& dir) {
    struct stat inside {
    }, parent{};
    return ::stat(QFile::encodeName(dir).constData(), &inside) == 0 &&
           ::stat(QFile::encodeName(QFileInfo(dir).absolutePath()).constData(), &parent) == 0 &&
           inside.st_dev != parent.st_dev;
  }
  bool Ended() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return pid_ <= 0;
    pid_ = -1;
    return true;
  }

  QString mountPoint_;
  QString control_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

}  // namespace testsupport
