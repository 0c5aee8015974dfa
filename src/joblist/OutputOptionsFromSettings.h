#pragma once
// The current output settings as the engine's output options, for a file being added.
// Plain function; UI thread (the settings belong to the main window).
#include "engine/conversion/EngineOptions.h"
#include "presets/CurrentSettings.h"

namespace joblist {

// Copies every setting but the file names and the extension into `out`, which the caller has
// reset. A setting that is not set (an empty text, "AUTO", a bitrate of -1000 or -2000) leaves the
// reset value; "libx264" also chooses the encoder preset "libx264-default"; a number that is not
// plain decimal text leaves the reset value rather than a made-up one.
void CurrentSettingsToOutputOptions(const presets::CurrentSettings& settings, engine::TOutputOptions& out);

}  // namespace joblist
