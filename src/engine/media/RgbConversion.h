#pragma once
// Converting a decoded frame to packed RGB24 with libswscale, safely for every width and height.
//
// libswscale's vector code writes whole blocks of pixels: with a row stride of exactly
// width * 3 bytes it writes past the end of the last row (426 x 240 by 18 bytes), and where the
// stride leaves no room for a whole block it skips the last columns instead (854 x 480 loses 6).
// So the scaler always writes into a scratch image whose rows have room for whole blocks and
// which has spare room after its last row; the visible part is then copied out.
//
// Threads: a converter belongs to the one thread that uses it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/common/AvHandles.h"

namespace engine {

// Where the scaler may write for an image of width x height: the row stride in bytes and the
// size of the whole area, the spare room after the last row included. Both 0 for an empty size.
struct RgbScratchLayout {
  int stride = 0;
  size_t bytes = 0;
};
RgbScratchLayout RgbScratchFor(int width, int height);

// Scales all rows of `frame` into `dst`, laid out as RgbScratchFor(context's output size).
// `dst` must be aligned to 64 bytes. False when libswscale fails.
bool ScaleIntoScratch(SwsContext* context, const AVFrame* frame, int outHeight, uint8_t* dst, int stride);

class RgbConverter {
 public:
  // Converts `frame` to width x height RGB24 rows of width * 3 bytes, top to bottom, into `rgb`.
  // False (and `rgb` empty) when the frame cannot be converted. Throws std::bad_alloc when
  // memory runs out.
  bool Convert(const AVFrame* frame, int width, int height, std::vector<uint8_t>& rgb);

 private:
  struct AvFree {
    void operator()(uint8_t* p) const { av_free(p); }
  };
  SwsContextPtr context_;
  std::unique_ptr<uint8_t, AvFree> scratch_;
  size_t scratchBytes_ = 0;
};

}  // namespace engine

namespace engine {

// `rgb` (width x height RGB24, tight rows) turned clockwise by 90, 180 or 270 degrees; the size
// is swapped for 90 and 270. Any other angle leaves it as it is.
void RotateRgb(std::vector<uint8_t>& rgb, int& width, int& height, int degrees);

}  // namespace engine
