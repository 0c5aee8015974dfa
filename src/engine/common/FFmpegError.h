#pragma once
// Turns FFmpeg's AVERROR codes into readable messages with their context.
#include <string>

namespace engine {

// FFmpeg's own text for an AVERROR code, such as "Invalid data found when processing input".
std::string AvErrorText(int averror);

// "<step> failed for <subject>: <FFmpeg's text>", the form every engine error takes.
std::string AvErrorMessage(const std::string& step, const std::string& subject, int averror);

// The same with the reason FFmpeg logged for the failure ("bitrate below min bitrate") in place of
// the code's text, which says little ("Invalid argument"); the code's text when `logged` is empty.
std::string AvErrorMessage(const std::string& step, const std::string& subject, int averror, const std::string& logged);

}  // namespace engine
