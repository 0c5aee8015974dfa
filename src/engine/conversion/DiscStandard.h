#pragma once
// What a disc standard cannot take among the values set for an output. A disc target fixes
// its own values; values set for the output replace them where the standard still works with
// them (as the ffmpeg tool's options after -target do). Where it does not, the task is refused
// with a message that names the value and the standard. Pure functions, any thread.
#include <string>

#include "engine/conversion/EngineOptions.h"
#include "engine/conversion/OutputSettings.h"

namespace engine {

// "PAL VCD", "NTSC SVCD", "PAL DVD"; empty for no target.
std::string DiscStandardName(const DiscTargetSettings& disc);

// "" when the picture values set in `out` fit the standard, else the reason: a video bitrate
// other than VCD's fixed one or above the standard's highest, a frame rate that MPEG-1 video
// cannot carry on a VCD.
std::string DiscVideoConflict(const TOutputOptions& out, const DiscTargetSettings& disc);

// "" when the sound values set in `out` fit the standard, else the reason: a sample rate that
// the standard's sound cannot have, a bitrate that MPEG audio layer II cannot have.
std::string DiscAudioConflict(const TOutputOptions& out, const DiscTargetSettings& disc);

}  // namespace engine
