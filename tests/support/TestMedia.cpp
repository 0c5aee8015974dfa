#include "support/TestMedia.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace testsupport {

bool RunFfmpeg(const QStringList& args, QString* error) {
  QProcess p;
  p.setProgram("ffmpeg");
  p.setArguments(QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + args);
  p.start();
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (error) *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    return false;
  }
  return true;
}

bool MakeClip(const QString& path, double seconds, int width, int height, const QString& rate,
              bool withAudio, QString* error) {
  QStringList args;
  const QString dur = QString::number(seconds);
  if (width > 0) {
    args << "-f" << "lavfi" << "-i"
         << QString("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate, dur);
  }
  if (withAudio) {
    args << "-f" << "lavfi" << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(dur);
  }
  if (width > 0) args << "-pix_fmt" << "yuv420p";
  args << path;
  return RunFfmpeg(args, error);
}

QString SourceDir() {
  return QProcessEnvironment::systemEnvironment().value("ZANTIV_SOURCE_DIR");
}

}  // namespace testsupport

#if defined(__SANITIZE_THREAD__)
// Fixtures are made by QProcess, which forks while FFmpeg's and Qt's threads run. The child
// only execs ffmpeg, so ThreadSanitizer's refusal to start threads after such a fork (it
// marks the whole process) would stop the tests for nothing.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif
