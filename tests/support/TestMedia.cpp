#include "support/TestMedia.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

// Started with posix_spawn rather than QProcess: QProcess's fork in a process that already runs
// threads (QtTest's watchdog) makes ThreadSanitizer stop checking, or die, in the test itself.
bool RunFfmpeg(const QStringList& args, QString* error) {
  const QStringList all = QStringList{"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + args;
  std::vector<QByteArray> bytes;
  for (const QString& a : all) bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (auto& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);

  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    if (error) *error = QString("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(errPipe[1]);
  QByteArray stderrText;
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) stderrText.append(buffer, n);
  }
  close(errPipe[0]);
  if (rc != 0) {
    if (error) *error = QString("starting ffmpeg: ") + std::strerror(rc);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = QString::fromLocal8Bit(stderrText) + QString(" (ffmpeg status %1)").arg(status);
    return false;
  }
  return true;
}

bool MakeClip(const QString& path, double seconds, int width, int height, const QString& rate, bool withAudio,
              QString* error) {
  QStringList args;
  const QString dur = QString::number(seconds);
  if (width > 0) {
    args << "-f"
         << "lavfi"
         << "-i" << QString("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate, dur);
  }
  if (withAudio) {
    args << "-f"
         << "lavfi"
         << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(dur);
  }
  if (width > 0)
    args << "-pix_fmt"
         << "yuv420p";
  args << path;
  return RunFfmpeg(args, error);
}

bool MakeTurnedCopy(const QString& source, const QString& target, int degrees, QString* error) {
  return RunFfmpeg({"-i", source, "-c", "copy", "-metadata:s:v:0", QString("rotate=%1").arg(degrees), target}, error);
}

bool MakeClipWithEmptyStream(const QString& path, double seconds, bool emptySound, QString* error) {
  const QString dur = QString::number(seconds);
  QStringList args{"-f",       "lavfi",  "-i", QString("testsrc2=size=320x240:rate=25:duration=%1").arg(dur),
                   "-f",       "lavfi",  "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(dur),
                   "-pix_fmt", "yuv420p"};
  // Selecting no frame keeps the stream's encoder, and so the stream, in the file.
  args << (emptySound ? "-af" : "-vf") << (emptySound ? "aselect=0" : "select=0");
  if (path.endsWith(".mp4"))
    args << "-movflags"
         << "frag_keyframe+empty_moov";
  args << path;
  return RunFfmpeg(args, error);
}

QString SourceDir() { return QProcessEnvironment::systemEnvironment().value("ZANTIV_SOURCE_DIR"); }

}  // namespace testsupport
