#pragma once
// Reduces a picture to at most 256 colours for a GIF snapshot: a median-cut palette and
// Floyd-Steinberg error diffusion onto it. Any thread; the frame is only read.
#include <cstdint>
#include <vector>

#include "engine/FrameRGB.h"

namespace player {

struct PaletteColour {
  uint8_t Red = 0, Green = 0, Blue = 0;
};

struct IndexedPicture {
  std::vector<PaletteColour> Palette;  // 1 to 256 colours
  std::vector<uint8_t> Indices;        // one palette index a pixel, rows top to bottom
};

// False when the palette could not be built (the frame must hold Width * Height pixels).
bool ReduceTo256Colours(const engine::TFrameRGB& frame, IndexedPicture& out);

}  // namespace player
