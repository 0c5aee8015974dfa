// The refusals of an output before any task runs.
#include <sys/stat.h>

#include "engine/conversion/OutputSettings.h"
#include "engine/conversion/TaskConversion.h"

namespace engine {

namespace {

// True when `output` names the same file as `input`, through links and relative parts
// included. An output that does not exist yet cannot be the input.
bool IsSameFile(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  if (stat(output.c_str(), &out) != 0) return false;
  if (stat(input.c_str(), &in) != 0) return false;
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace

std::string ValidateOutput(const TInputOptions& in, const TOutputOptions& out) {
  if (out.FileName.empty()) return "No output file name";

  std::string error;
  if (!ChooseMuxer(out, error)) return error;

  if (!out.FrameSize.empty()) {
    int w = 0, h = 0;
    if (!ParseFrameSize(out.FrameSize, w, h)) return "Invalid frame size \"" + out.FrameSize + "\"";
  }
  if (!out.FrameRate.empty()) {
    AVRational r{};
    if (!ParseFrameRate(out.FrameRate, r)) return "Invalid frame rate \"" + out.FrameRate + "\"";
  }
  if (!out.FrameAspectRatio.empty()) {
    AVRational a{};
    if (!ParseAspect(out.FrameAspectRatio, a)) return "Invalid aspect ratio \"" + out.FrameAspectRatio + "\"";
  }
  if (!out.VideoPreset.empty() && out.VideoPreset != "libx264-default") {
    return "Unknown encoder preset \"" + out.VideoPreset + "\"";
  }
  if (IsSameFile(in.FileName, out.FileName)) {
    return "The output " + out.FileName + " is the input file itself";
  }
  // Only a regular file is written: opening a pipe blocks until a reader comes, and a device or
  // socket is no file to keep.
  struct stat existing {};
  if (stat(out.FileName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return "The output " + out.FileName + " is a folder";
    return "The output " + out.FileName + " exists and is not a regular file (a pipe, device or socket)";
  }
  return {};
}

}  // namespace engine
