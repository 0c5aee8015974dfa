/*
 * Works out the filter text that turns a decoded picture upright and fits it to a size the encoder
 * takes. UprightFilters reads the display matrix, EncoderSizeStep gives the encoder's size
 * multiple, and FitFilter rounds the input with RoundDownToStep at that step to choose between no
 * filter, a crop or a scale.
 */
#include "engine/media/PictureGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/media/DisplayRotation.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace engine {

UprightTurn UprightFilters(const int32_t* m) {
  UprightTurn turn;
  const double theta = DisplayRotation(m);
  if (!m) return turn;
  // Angles match within one degree; the signs of m[3] and m[4] tell a mirrored turn from a plain
  // one.
  if (std::fabs(theta - 90) < 1.0) {
    // A mirrored quarter turn (front cameras) is a transpose the other way round.
    turn.filters = m[3] > 0 ? "transpose=cclock_flip" : "transpose=clock";
    turn.swapsSides = true;
  } else if (std::fabs(theta - 270) < 1.0) {
    turn.filters = m[3] < 0 ? "transpose=clock_flip" : "transpose=cclock";
    turn.swapsSides = true;
  } else if (std::fabs(theta - 180) < 1.0) {
    if (m[0] < 0) turn.filters = "hflip";
    if (m[4] < 0) turn.filters += turn.filters.empty() ? "vflip" : ",vflip";
  } else if (std::fabs(theta) > 1.0) {
    char text[64];
    // The angle goes out in degrees and the filter expression converts it to radians, so 45 gives
    // rotate=45.000000*PI/180.
    std::snprintf(text, sizeof text, "rotate=%f*PI/180", theta);
    turn.filters = text;
  } else if (m[4] < 0) {
    turn.filters = "vflip";
  }
  return turn;
}

SizeStep EncoderSizeStep(const AVCodec* encoder, AVPixelFormat format) {
  SizeStep step;
  if (!encoder || !encoder->name) return step;
  const std::string name = encoder->name;
  // These refuse a picture whose chroma planes do not cover it in whole samples.
  if (name == "libx264" || name == "libx265" || name == "libxvid" || name == "libopenh264") {
    if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format)) {
      // For yuv420p both chroma shifts are 1, so the step is 2 x 2; a format without subsampling
      // gives 1 x 1.
      step.width = 1 << desc->log2_chroma_w;
      step.height = 1 << desc->log2_chroma_h;
    }
  } else if (name == "wmv1" || name == "wmv2") {
    // They refuse an odd width; an odd height they take but may store a line short.
    step.width = step.height = 2;
  } else if (name == "h263p") {
    step.width = step.height = 4;
  }
  return step;
}

void RoundDownToStep(SizeStep step, int& width, int& height) {
  // Integer division rounds down, so 853 at step 2 gives 852; a width below one step, such as 1,
  // is raised to 2.
  width = std::max(step.width, width / step.width * step.width);
  height = std::max(step.height, height / step.height * step.height);
}

std::string FitFilter(int inWidth, int inHeight, int outWidth, int outHeight, SizeStep step) {
  if (inWidth == outWidth && inHeight == outHeight) return {};
  int w = inWidth, h = inHeight;
  RoundDownToStep(step, w, h);
  // The size checks keep the crop to a true round-down: 853x480 to 852x480 at step 2 gives
  // crop=852:480:0:0, while a size raised to one step exceeds the input and is scaled.
  if (w == outWidth && h == outHeight && w <= inWidth && h <= inHeight) {
    return "crop=" + std::to_string(outWidth) + ":" + std::to_string(outHeight) + ":0:0";
  }
  return "scale=" + std::to_string(outWidth) + ":" + std::to_string(outHeight) + ":flags=bicubic";
}

}  // namespace engine
