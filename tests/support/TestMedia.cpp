/*
 * Makes fixture media by running the ffmpeg command line through SpawnedProgram. RunFfmpeg adds
 * the shared flags and reports either a start failure or ffmpeg's standard error and exit code
 * through the optional `error`. The Make functions only build argument lists from lavfi test
 * sources.
 */
#include "support/TestMedia.h"

#include <QProcessEnvironment>

#include "support/SpawnedProgram.h"

namespace testsupport {

bool RunFfmpeg(const QStringList& args, QString* error) {
  SpawnedProgram ffmpeg;
  // -y lets ffmpeg overwrite the target, and -loglevel error keeps err down to real errors for the
  // message.
  if (!ffmpeg.start("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + args)) {
    if (error) *error = ffmpeg.startError();
    return false;
  }
  // 600000 ms is ten minutes; a child killed by a signal shows exit -1 here.
  if (!ffmpeg.waitForFinished(600000) || !ffmpeg.exitedNormally() || ffmpeg.exitCode() != 0) {
    if (error) *error = QString::fromLocal8Bit(ffmpeg.err) + QString(" (ffmpeg exit %1)").arg(ffmpeg.exitCode());
    return false;
  }
  return true;
}

bool MakeClip(const QString& path, double seconds, int width, int height, const QString& rate, bool withAudio,
              QString* error) {
  QStringList args;
  const QString dur = QString::number(seconds);
  // A width of 0 gives no video input, so with withAudio the file has sound only. With 2.5 s,
  // 320x240 and rate "25", the source is "testsrc2=size=320x240:rate=25:duration=2.5".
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
  // Streams are copied unchanged; the turn is only a rotate tag on the first video stream.
  return RunFfmpeg({"-i", source, "-c", "copy", "-metadata:s:v:0", QString("rotate=%1").arg(degrees), target}, error);
}

bool MakeClipWithEmptyStream(const QString& path, double seconds, bool emptySound, QString* error) {
  const QString dur = QString::number(seconds);
  QStringList args{"-f",       "lavfi",  "-i", QString("testsrc2=size=320x240:rate=25:duration=%1").arg(dur),
                   "-f",       "lavfi",  "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(dur),
                   "-pix_fmt", "yuv420p"};
  // Selecting no frame keeps the stream's encoder, and so the stream, in the file.
  args << (emptySound ? "-af" : "-vf") << (emptySound ? "aselect=0" : "select=0");
  // A fragmented MP4 whose moov is written empty at the start.
  if (path.endsWith(".mp4"))
    args << "-movflags"
         << "frag_keyframe+empty_moov";
  args << path;
  return RunFfmpeg(args, error);
}

// The result is empty when ZANTIV_SOURCE_DIR is not set.
QString SourceDir() { return QProcessEnvironment::systemEnvironment().value("ZANTIV_SOURCE_DIR"); }

}  // namespace testsupport
