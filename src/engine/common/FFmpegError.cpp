/*
 * Builds the engine's error messages from a step, its subject and either FFmpeg's text for the
 * code or a line FFmpeg logged.
 */
#include "engine/common/FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace engine {

std::string AvErrorText(int averror) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  // A code with no known text keeps its number in the message.
  if (av_strerror(averror, buf, sizeof buf) < 0) {
    return "unknown error " + std::to_string(averror);
  }
  return buf;
}

std::string AvErrorMessage(const std::string& step, const std::string& subject, int averror) {
  return AvErrorMessage(step, subject, averror, {});
}

std::string AvErrorMessage(const std::string& step, const std::string& subject, int averror,
                           const std::string& logged) {
  // A logged line, when given, replaces the code's text.
  return step + " failed for " + subject + ": " + (logged.empty() ? AvErrorText(averror) : logged);
}

}  // namespace engine
