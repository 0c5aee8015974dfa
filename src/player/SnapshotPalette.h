#pragma once
// Reduces a picture to at most 256 colours for a GIF snapshot: FFmpeg's palettegen filter picks
// the palette, and Floyd-Steinberg error diffusion maps the picture onto it. Any thread; the
// frame is only read.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/FrameRGB.h"

namespace player {

struct PaletteColour {
  uint8_t Red = 0, Green = 0, Blue = 0;
};

struct IndexedPicture {
  std::vector<PaletteColour> Palette;  // 1 to 256 colours, no two alike
  std::vector<uint8_t> Indices;        // one palette index a pixel, rows top to bottom
};

// False with `error` saying which step failed (the frame must hold Width * Height pixels).
bool ReduceTo256Colours(const engine::TFrameRGB& frame, IndexedPicture& out, std::string& error);

}  // namespace player
