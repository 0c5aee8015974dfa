#pragma once
// The shape of the encoded picture: turned upright as the display matrix asks, in sizes the
// encoder takes, brought there by cutting where a line or two is too many and by scaling
// otherwise. Pure functions, any thread.
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace engine {

// The filters that show a stored picture upright, as the ffmpeg tool's automatic rotation
// inserts them: a transpose for a quarter turn, flips for a half turn or a mirror, "rotate" for
// any other angle. Empty for an upright picture or a null matrix.
struct UprightTurn {
  std::string filters;
  bool swapsSides = false;  // width and height trade places
};
UprightTurn UprightFilters(const int32_t* displayMatrix);

// The picture sizes an encoder takes are multiples of these, for pictures of `format`.
struct SizeStep {
  int width = 1;
  int height = 1;
};
SizeStep EncoderSizeStep(const AVCodec* encoder, AVPixelFormat format);

// Rounds a size down to the step, never below one step.
void RoundDownToStep(SizeStep step, int& width, int& height);

// The filter that brings a picture of inWidth x inHeight to outWidth x outHeight: none when
// they are equal; a crop of the right and bottom lines when the output is the input rounded
// down to `step` (the picture is not resampled for a line); a bicubic scale otherwise.
std::string FitFilter(int inWidth, int inHeight, int outWidth, int outHeight, SizeStep step);

}  // namespace engine
