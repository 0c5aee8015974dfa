/*
 * Converts frames to tight RGB24 rows by scaling into an oversized scratch image and copying the
 * visible part out, and turns tight RGB24 images by quarter turns. RgbScratchFor sets the scratch
 * layout, ScaleIntoScratch runs libswscale into it, and RgbConverter keeps the scaler context and
 * scratch buffer between calls.
 */
#include "engine/media/RgbConversion.h"

#include <cstring>
#include <new>
#include <utility>

namespace engine {

namespace {
// Room for a whole block of the widest vector writes on every row and after the last one.
constexpr int kSparePixels = 64;
constexpr int kAlign = 64;
}  // namespace

RgbScratchLayout RgbScratchFor(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  RgbScratchLayout layout;
  const int64_t rowBytes = (int64_t{width} + kSparePixels) * 3;
  // Width 426 gives (426 + 64) * 3 = 1470 bytes, rounded up to a stride of 1472; the extra row in
  // bytes is the room after the last row.
  layout.stride = static_cast<int>((rowBytes + kAlign - 1) / kAlign * kAlign);
  layout.bytes = static_cast<size_t>(layout.stride) * (static_cast<size_t>(height) + 1);
  return layout;
}

bool ScaleIntoScratch(SwsContext* context, const AVFrame* frame, int outHeight, uint8_t* dst, int stride) {
  uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  // sws_scale returns how many output rows it wrote, so anything short of outHeight counts as
  // failure.
  return sws_scale(context, frame->data, frame->linesize, 0, frame->height, planes, strides) == outHeight;
}

bool RgbConverter::Convert(const AVFrame* frame, int width, int height, std::vector<uint8_t>& rgb) {
  rgb.clear();
  if (!frame || frame->width <= 0 || frame->height <= 0 || width <= 0 || height <= 0) return false;
  // The cached context is handed back through release, so it is reused when sizes and formats
  // match and replaced otherwise.
  context_.reset(sws_getCachedContext(context_.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_RGB24,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!context_) return false;
  const RgbScratchLayout layout = RgbScratchFor(width, height);
  if (layout.bytes > scratchBytes_) {
    // The scratch buffer only grows; the old one is freed and the size zeroed first, so a throw
    // leaves no stale size.
    scratch_.reset();
    scratchBytes_ = 0;
    scratch_.reset(static_cast<uint8_t*>(av_malloc(layout.bytes)));
    if (!scratch_) throw std::bad_alloc();
    scratchBytes_ = layout.bytes;
  }
  if (!ScaleIntoScratch(context_.get(), frame, height, scratch_.get(), layout.stride)) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  rgb.resize(rowBytes * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(rgb.data() + rowBytes * y, scratch_.get() + static_cast<size_t>(layout.stride) * y, rowBytes);
  return true;
}

}  // namespace engine

namespace engine {

void RotateRgb(std::vector<uint8_t>& rgb, int& width, int& height, int degrees) {
  if ((degrees != 90 && degrees != 180 && degrees != 270) || width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> turned(rgb.size());
  const size_t outWidth = degrees == 180 ? w : h;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      size_t ox = x, oy = y;
      if (degrees == 90) {
        // At 90 degrees the output is h wide: pixel (x, y) lands at column h-1-y of row x, so the
        // top-left pixel goes top-right.
        ox = h - 1 - y;
        oy = x;
      } else if (degrees == 180) {
        ox = w - 1 - x;
        oy = h - 1 - y;
      } else {
        ox = y;
        oy = w - 1 - x;
      }
      std::memcpy(turned.data() + (oy * outWidth + ox) * 3, rgb.data() + (y * w + x) * 3, 3);
    }
  }
  rgb.swap(turned);
  if (degrees != 180) std::swap(width, height);
}

}  // namespace engine
