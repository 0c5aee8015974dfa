#pragma once
// The rotation a video stream's display matrix asks for, as the ffmpeg tool reads it when it
// turns pictures upright.
#include <cstdint>

struct AVStream;

namespace engine {

// Degrees clockwise (0, 90, 180 or 270) that turn a picture stored with this display matrix
// upright; 0 without a matrix and for angles that are not within a degree of a right angle.
int DisplayRotationDegrees(const int32_t* matrix);

// The same for a stream's display-matrix side data; 0 when it has none.
int StreamRotationDegrees(const AVStream* stream);

}  // namespace engine
