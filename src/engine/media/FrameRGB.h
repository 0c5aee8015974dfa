#pragma once
// A decoded picture as plain RGB, the form the preview paints and the snapshots save.
#include <cstdint>
#include <vector>

namespace engine {

struct TFrameRGB {
  int Width = 0;  // 0 when there is no picture
  int Height = 0;
  std::vector<uint8_t> Pixels;  // RGB24, Width * 3 bytes per row, rows top to bottom
  // The shape of one pixel on screen, width to height: a DVD's 720 x 576 shows as 16:9 or 4:3.
  int PixelAspectNum = 1;
  int PixelAspectDen = 1;
};

}  // namespace engine
