#pragma once
// The preview player's picture: the decoded frame kept as the decoder gave it, and a copy scaled
// to the screen it is painted on. The copy at the frame's own size is made only when someone
// asks for it (a snapshot), so a large picture costs a conversion at the screen's size, not at
// its own, for every frame played.
//
// Threads: the player thread makes a ShownPicture; once published it never changes, and any
// thread may read it and make full-size copies of it.
#include <memory>

#include "engine/common/AvHandles.h"
#include "engine/media/FrameRGB.h"

namespace engine {

class RgbConverter;

struct ShownPicture {
  FramePtr frame;                // as decoded, not turned; empty when it could not be converted
  int rotation = 0;              // degrees clockwise that turn it upright
  AVRational pixelAspect{1, 1};  // of the stored frame's pixels, width to height
  TFrameRGB screen;              // upright, its display shape fitted into the screen, square pixels
};

// The size, in the frame's stored orientation, at which a width x height frame with pixels of
// `pixelAspect` and turned by `rotation` shows its display shape inside the upright box
// screenWidth x screenHeight. Never larger than the display shape; a box side of 0 or less
// does not limit.
void ScreenSizeOf(int width, int height, AVRational pixelAspect, int rotation, int screenWidth, int screenHeight,
                  int& outWidth, int& outHeight);

// The picture of `frame` for a screen of screenWidth x screenHeight, converted with `converter`
// (the caller's thread owns it). Throws std::bad_alloc when memory runs out.
std::shared_ptr<const ShownPicture> MakeShownPicture(const AVFrame* frame, int rotation, AVRational pixelAspect,
                                                     int screenWidth, int screenHeight, RgbConverter& converter);

// The picture at the frame's own size, upright, with its pixel shape; 0 x 0 when it cannot be
// converted or memory runs out.
TFrameRGB FullSizePicture(const ShownPicture& picture);

}  // namespace engine
