/*
 * Scales a decoded frame into a packed RGB24 buffer within the given bounds, keeping its display
 * shape. The swscale context is kept in the scaler, so sws_getCachedContext can reuse it while the
 * frame's size and format stay the same.
 */
#include "engine/PreviewScaler.h"

#include <algorithm>

namespace engine {

bool PreviewScaler::Scale(const AVFrame* frame, int maxWidth, int maxHeight, int& width, int& height,
                          std::vector<uint8_t>& rgb) {
  if (frame->width <= 0 || frame->height <= 0 || maxWidth <= 0 || maxHeight <= 0) return false;
  double displayWidth = frame->width;
  // The pixel aspect ratio changes the display width: 720 pixels at 16:15 gives a display width of
  // 768.
  if (frame->sample_aspect_ratio.num > 0 && frame->sample_aspect_ratio.den > 0) {
    displayWidth *= av_q2d(frame->sample_aspect_ratio);
  }
  // The picture is never enlarged. For 1920x1080 into 320x240, scale = min(1, 0.167, 0.222) =
  // 0.167, which gives 320x180.
  const double scale = std::min({1.0, maxWidth / displayWidth, maxHeight / static_cast<double>(frame->height)});
  // Both sides are rounded down to even and kept at least 2.
  width = std::max(2, static_cast<int>(displayWidth * scale) & ~1);
  height = std::max(2, static_cast<int>(frame->height * scale) & ~1);

  // release() hands the old context to sws_getCachedContext, which reuses or frees it.
  context_.reset(sws_getCachedContext(context_.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_RGB24,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!context_) return false;
  rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {width * 3, 0, 0, 0};
  // The call succeeds only when every output row was written.
  return sws_scale(context_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
}

}  // namespace engine
