/*
 * Turns a decoded frame into what the player paints and what a snapshot starts from. ScreenSizeOf
 * fits the frame's display shape into the screen. MakeShownPicture uses it to convert with the
 * caller's converter, turns the result upright and keeps a clone of the frame. FullSizePicture
 * later converts that clone again at its own size with a converter of its own.
 */
#include "engine/player/PlayerPicture.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/media/RgbConversion.h"

namespace engine {

namespace {

// Only a quarter turn either way swaps width and height; 180 does not.
bool Turned(int rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

void ScreenSizeOf(int width, int height, AVRational pixelAspect, int rotation, int screenWidth, int screenHeight,
                  int& outWidth, int& outHeight) {
  double displayWidth = width;
  // A 720 x 576 frame with pixels of 16/15 shows 768 wide.
  if (pixelAspect.num > 0 && pixelAspect.den > 0) displayWidth *= av_q2d(pixelAspect);
  // The box is upright; the frame is fitted in its stored orientation.
  const bool turned = Turned(rotation);
  // Turned by 90 on a 1920 x 1080 screen, the box becomes 1080 x 1920. A stored 1920 x 1080 frame
  // then gets scale 0.5625 and comes out 1080 x 608.
  const double boxWidth = turned ? screenHeight : screenWidth;
  const double boxHeight = turned ? screenWidth : screenHeight;
  // Starting at 1 keeps the picture from ever being enlarged.
  double scale = 1.0;
  if (boxWidth > 0) scale = std::min(scale, boxWidth / displayWidth);
  if (boxHeight > 0) scale = std::min(scale, boxHeight / height);
  outWidth = std::max(1, static_cast<int>(std::lround(displayWidth * scale)));
  outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

std::shared_ptr<const ShownPicture> MakeShownPicture(const AVFrame* frame, int rotation, AVRational pixelAspect,
                                                     int screenWidth, int screenHeight, RgbConverter& converter) {
  auto picture = std::make_shared<ShownPicture>();
  picture->rotation = rotation;
  picture->pixelAspect = pixelAspect;
  if (frame->width <= 0 || frame->height <= 0) return picture;
  int width = 0, height = 0;
  ScreenSizeOf(frame->width, frame->height, pixelAspect, rotation, screenWidth, screenHeight, width, height);
  TFrameRGB& screen = picture->screen;
  // A picture that cannot be converted leaves no picture rather than a stale one.
  if (!converter.Convert(frame, width, height, screen.Pixels)) return picture;
  screen.Width = width;
  screen.Height = height;
  RotateRgb(screen.Pixels, screen.Width, screen.Height, rotation);
  // The frame is cloned only after conversion succeeds, so a held frame means the screen copy
  // holds pixels.
  picture->frame.reset(av_frame_clone(frame));
  if (!picture->frame) throw std::bad_alloc();
  return picture;
}

TFrameRGB FullSizePicture(const ShownPicture& picture) {
  TFrameRGB rgb;
  const AVFrame* frame = picture.frame.get();
  if (!frame) return rgb;
  try {
    RgbConverter converter;
    if (!converter.Convert(frame, frame->width, frame->height, rgb.Pixels)) return rgb;
    rgb.Width = frame->width;
    rgb.Height = frame->height;
    RotateRgb(rgb.Pixels, rgb.Width, rgb.Height, picture.rotation);
  } catch (const std::bad_alloc&) {
    return {};
  }
  const AVRational shape = picture.pixelAspect;
  if (shape.num > 0 && shape.den > 0) {
    const bool turned = Turned(picture.rotation);
    // Turning swaps the pixel shape too: 16/15 becomes 15/16.
    rgb.PixelAspectNum = turned ? shape.den : shape.num;
    rgb.PixelAspectDen = turned ? shape.num : shape.den;
  }
  return rgb;
}

}  // namespace engine
