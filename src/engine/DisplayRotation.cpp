/*
 * Turns a stream's display matrix into a clockwise rotation of 0, 90, 180 or 270 degrees; any
 * other angle or a missing matrix gives 0.
 */
#include "engine/DisplayRotation.h"

#include <cmath>
#include <initializer_list>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace engine {

int DisplayRotationDegrees(const int32_t* matrix) {
  if (!matrix) return 0;
  const double angle = av_display_rotation_get(matrix);  // counter-clockwise, NaN when degenerate
  if (std::isnan(angle)) return 0;
  double clockwise = -std::round(angle);
  // Brings the angle into 0..359: a counter-clockwise 90 becomes -90, and floor(-0.2475) = -1 adds
  // 360, giving 270.
  clockwise -= 360 * std::floor(clockwise / 360 + 0.9 / 360);
  for (int right : {0, 90, 180, 270, 360}) {
    if (std::fabs(clockwise - right) < 1.0) return right % 360;
  }
  return 0;
}

int StreamRotationDegrees(const AVStream* stream) {
  if (!stream) return 0;
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // The side data must hold the whole 3x3 matrix of nine int32 values.
  if (!data || size < 9 * sizeof(int32_t)) return 0;
  return DisplayRotationDegrees(reinterpret_cast<const int32_t*>(data));
}

}  // namespace engine
