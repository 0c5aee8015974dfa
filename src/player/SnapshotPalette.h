#pragma once
// Draws a picture with the colours of a GIF snapshot's palette (the engine chooses them):
// Floyd-Steinberg error diffusion onto the nearest colours. Any thread; the frame and palette
// are only read. A large picture is drawn in up to four bands at once, on short-lived threads
// of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/FrameRGB.h"
#include "engine/player/SnapshotPicture.h"

namespace player {

// One palette index a pixel of `frame` into `indices`, rows top to bottom. False with `error`
// saying why when the frame holds no Width * Height pixels or the palette no 1 to 256 colours.
bool MapOntoPalette(const engine::TFrameRGB& frame, const std::vector<engine::TPaletteColour>& palette,
                    std::vector<uint8_t>& indices, std::string& error);

}  // namespace player
