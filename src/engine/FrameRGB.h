#pragma once
// A decoded picture as plain RGB, the form the preview paints and the snapshots save.
#include <cstdint>
#include <vector>

namespace engine {

struct TFrameRGB {
  int Width = 0;   // 0 when there is no picture
  int Height = 0;
  std::vector<uint8_t> Pixels;  // RGB24, Width * 3 bytes per row, rows top to bottom
};

}  // namespace engine
