#pragma once
// Plays one short WAVE file at a time through SDL2 audio, without waiting for it to end.
// UI thread only: the audio device is opened and closed there.
#include <QString>

namespace platform {

// Starts `path` playing, cutting off a sound that still plays; false when the file is missing,
// is not a WAVE file SDL can read, or no audio device can be opened.
bool PlayWaveAsync(const QString& path);

}  // namespace platform
