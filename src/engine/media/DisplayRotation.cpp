/*
 * Reads a stream's display matrix from its side data and turns FFmpeg's counter-clockwise angle
 * into a whole clockwise turn in [0, 360); StreamDisplayMatrix feeds DisplayRotation.
 */
#include "engine/media/DisplayRotation.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace engine {

const int32_t* StreamDisplayMatrix(const AVStream* stream) {
  if (!stream) return nullptr;
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return nullptr;
  return reinterpret_cast<const int32_t*>(data);
}

double DisplayRotation(const int32_t* matrix) {
  if (!matrix) return 0;
  // FFmpeg states the angle counter-clockwise; players turn the picture clockwise by its negative.
  const double counterClockwise = av_display_rotation_get(matrix);
  if (std::isnan(counterClockwise)) return 0;
  double theta = -std::round(counterClockwise);
  // Wraps the angle into [0, 360): -90 gives floor(-0.2475) = -1, so 270; 360 gives 0.
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  return theta;
}

}  // namespace engine
