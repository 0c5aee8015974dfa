#pragma once
// How far a stream's pictures are turned for display, read from its display matrix the way the
// ffmpeg command-line tool reads it. Pure functions, any thread.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// The stream's display matrix (nine 32-bit values), or null when it has none or a short one.
const int32_t* StreamDisplayMatrix(const AVStream* stream);

// Degrees in [0, 360), whole numbers, by which the stored picture must be turned clockwise to be
// shown upright; 0 for a null matrix or one that holds no rotation (zero scale).
double DisplayRotation(const int32_t* matrix);

}  // namespace engine
