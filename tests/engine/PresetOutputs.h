#pragma once
// What the tests of damaged and odd times share: the output options of the program's presets of
// each kind, fixtures made once by the fixture tool, and a conversion that a runaway output
// (hours of one picture) cannot let fill the disk.
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "OutputOptionsFixture.h"
#include "support/TestMedia.h"

inline QStringList Args(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return list;
}

// The options of the program's presets of each kind, as their rows hand them to the engine.
inline engine::TOutputOptions PresetOutput(const QString& preset, const QString& path) {
  engine::TOutputOptions o = Output(path);
  o.AudioCodec = "libmp3lame";
  o.AudioBitrate = 128000;
  o.AudioChannels = 2;
  if (preset == "M4A") {
    o = Output(path);
    o.DisableVideo = true;
    o.AudioCodec = "libfaac";
    o.AudioBitrate = 128000;
  } else if (preset == "MP4") {
    o.VideoCodec = "mpeg4";
    o.FrameSize = "320*240";
    o.FrameRate = "25";
    o.VideoBitrate = 528000;
    o.AudioSampleRate = 44100;
  } else if (preset == "AVI") {
    o.VideoCodec = "mpeg4";
    o.VideoBitrate = 816000;
    o.AudioSampleRate = 48000;
  } else if (preset == "FLV") {
    o.FrameRate = "25";
    o.VideoBitrate = 816000;
    o.AudioSampleRate = 22050;
  } else {  // a disc: the standard decides everything
    o = Output(path);
    o.VideoBitrate = -1000;
    o.TargetType = preset == "DVD" ? engine::ttDVD : engine::ttVCD;
    o.NormType = engine::ntPAL;
  }
  return o;
}

inline QString Extension(const QString& preset) {
  if (preset == "MP4") return ".mp4";
  if (preset == "M4A") return ".m4a";
  if (preset == "AVI") return ".avi";
  if (preset == "FLV") return ".flv";
  return ".mpg";
}

// The fixture tool with `args` and the output path.
inline std::function<bool(const std::vector<std::string>&, const std::string&)> ToolMaker() {
  return [](const std::vector<std::string>& args, const std::string& output) {
    QString error;
    const bool made = testsupport::RunFfmpeg(Args(args) << QString::fromStdString(output), &error);
    if (!made) qWarning("making %s: %s", output.c_str(), qPrintable(error));
    return made;
  };
}

// Made once in `dir` for all the rows that use it: the fixture tool's output, then `damage` on
// it. Fails the test and gives nothing when either fails.
inline QString MadeOnce(const QTemporaryDir& dir, const QString& name, const std::vector<std::string>& args,
                        const std::function<bool(const std::string&)>& damage = {}) {
  const QString path = dir.filePath(name);
  if (QFile::exists(path)) return path;
  QString error;
  if (!testsupport::RunFfmpeg(Args(args) << path, &error)) {
    QTest::qFail(qPrintable("making " + name + ": " + error), __FILE__, __LINE__);
    return {};
  }
  if (damage && !damage(path.toStdString())) {
    QTest::qFail(qPrintable("damaging " + name), __FILE__, __LINE__);
    QFile::remove(path);
    return {};
  }
  return path;
}

// Converts on the calling thread; an output growing far past its input is stopped.
inline engine::ConversionResult ConvertBounded(const QString& input, const engine::TOutputOptions& out) {
  engine::ConversionProgress progress;
  engine::ConversionControl control;
  const qint64 inputSize = QFileInfo(input).size();
  control.stopRequested = [&] { return progress.CurrentSize.load() > 40 * inputSize + (8 << 20); };
  return ConvertFile(input, out, control, &progress);
}
