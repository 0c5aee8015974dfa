/*
 * Fits a frame inside a preview box by its display shape, then hands the size to RgbConverter and
 * turns running out of memory into false.
 */
#include "engine/media/PreviewScaler.h"

#include <algorithm>
#include <new>

namespace engine {

bool PreviewScaler::Scale(const AVFrame* frame, int maxWidth, int maxHeight, int& width, int& height,
                          std::vector<uint8_t>& rgb) {
  if (frame->width <= 0 || frame->height <= 0 || maxWidth <= 0 || maxHeight <= 0) return false;
  double displayWidth = frame->width;
  if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0) {
    displayWidth *= av_q2d(frame->sample_aspect_ratio);
  }
  // Never enlarges: 720x576 with 16/15 pixels is 768 across, and a 320x240 box gives scale 0.4167,
  // so 320x240.
  const double scale = std::min({1.0, maxWidth / displayWidth, maxHeight / static_cast<double>(frame->height)});
  width = std::max(2, static_cast<int>(displayWidth * scale) & ~1);
  height = std::max(2, static_cast<int>(frame->height * scale) & ~1);
  try {
    return converter_.Convert(frame, width, height, rgb);
  } catch (const std::bad_alloc&) {
    return false;  // the preview is a nicety: the conversion goes on without it
  }
}

}  // namespace engine
