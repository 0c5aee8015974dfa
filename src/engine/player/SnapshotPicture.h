#pragma once
// What a snapshot of the preview is made from: the picture at the frame's own size in RGB and,
// for a GIF, the colours it is to be drawn with. Part of the player's public face: it needs
// no FFmpeg header, so the window's side can write the file from it.
//
// Threads: MakeSnapshotPicture and PaletteOf may run on any thread, and are meant for one that
// may take a while: a 4K picture costs tens of milliseconds to convert and about as much again for
// its palette. The snapshot writer's thread calls them, never the UI thread. Each call uses FFmpeg
// objects of its own, so several may run at once; the ShownPicture is only read.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/FrameRGB.h"

namespace engine {

struct ShownPicture;

struct TPaletteColour {
  uint8_t Red = 0, Green = 0, Blue = 0;
};

struct TSnapshotPicture {
  // Upright, at the frame's own size, with the shape of its pixels; 0 x 0 when the picture could
  // not be converted or memory ran out.
  TFrameRGB Picture;
  // Asked for only: the colours FFmpeg's palettegen chose for the picture, each once (1 to 256).
  // Empty with PaletteError saying which step failed when it could not be made.
  std::vector<TPaletteColour> Palette;
  std::string PaletteError;
};

// Whether the picture the player handed out holds a decoded frame to make a snapshot of: one that
// could not be converted for the screen holds none. Any thread.
bool HoldsSnapshotPicture(const ShownPicture& picture);

// The snapshot of a picture the player handed out (TFFPlayer::CurrentPicture), with its palette
// when `withPalette`. No palette is made for a picture that could not be converted.
TSnapshotPicture MakeSnapshotPicture(const ShownPicture& picture, bool withPalette);

// The palette MakeSnapshotPicture chooses, for RGB pixels at hand. False with `error` saying
// which step failed (the frame must hold Width * Height pixels).
bool PaletteOf(const TFrameRGB& frame, std::vector<TPaletteColour>& palette, std::string& error);

}  // namespace engine
