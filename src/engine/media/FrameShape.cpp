#include "engine/media/FrameShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Shapes this close are one: a few pixels of border would only look like a fault.
constexpr double kSameShape = 0.01;

bool SameShape(double a, double b) { return std::fabs(a / b - 1) <= kSameShape; }

// To the nearest even number, within [2, limit]; 4:2:0 pictures are scaled and placed by pairs.
int EvenWithin(double value, int limit) {
  const int even = static_cast<int>(std::lround(value / 2)) * 2;
  return std::clamp(even, 2, std::max(2, limit));
}

std::string Rational(AVRational r) { return std::to_string(r.num) + "/" + std::to_string(r.den); }

}  // namespace

ShapeRoom ShapeRoomOf(const AVOutputFormat* muxer, AVCodecID encoder, bool disc) {
  ShapeRoom room;
  if (disc) {
    room.displayShapes = {AVRational{4, 3}, AVRational{16, 9}};
  } else if (encoder == AV_CODEC_ID_MPEG2VIDEO) {
    room.displayShapes = {AVRational{4, 3}, AVRational{16, 9}, AVRational{221, 100}};
    room.squarePixelsToo = true;
  }
  // FLV has no field for it; of the codecs it carries, only H.264 and MPEG-4 state it in their
  // own headers.
  const bool flv = muxer && muxer->name && std::strcmp(muxer->name, "flv") == 0;
  room.squarePixelsOnly = flv && encoder != AV_CODEC_ID_H264 && encoder != AV_CODEC_ID_MPEG4;
  return room;
}

double DisplayShape(int width, int height, AVRational pixel) {
  if (width <= 0 || height <= 0) return 0;
  const double shape = pixel.num > 0 && pixel.den > 0 ? av_q2d(pixel) : 1.0;
  return shape * width / height;
}

AVRational FramePixelShape(int width, int height, double pictureShape, const ShapeRoom& room) {
  if (room.squarePixelsOnly) return AVRational{1, 1};
  if (room.displayShapes.empty() || width <= 0 || height <= 0 || pictureShape <= 0) return AVRational{0, 1};
  // Nearest as the eye judges it: by ratio, so that 16:9 is as far from 2.37:1 as 4:3 from 1:1.
  std::vector<AVRational> shapes = room.displayShapes;
  if (room.squarePixelsToo) shapes.push_back(AVRational{width, height});
  AVRational nearest = shapes.front();
  for (AVRational allowed : shapes) {
    if (std::fabs(std::log(av_q2d(allowed) / pictureShape)) < std::fabs(std::log(av_q2d(nearest) / pictureShape)))
      nearest = allowed;
  }
  AVRational pixel{};
  av_reduce(&pixel.num, &pixel.den, int64_t{nearest.num} * height, int64_t{nearest.den} * width, 255);
  return pixel;
}

int SquarePixelWidth(int height, double pictureShape, SizeStep step) {
  // Even at least: a width made up here need not be odd, as most players want 4:2:0 pictures.
  const int pair = std::max(2, step.width);
  return std::max(pair, static_cast<int>(std::lround(height * pictureShape / pair)) * pair);
}

std::string FitIntoFrame(int inWidth, int inHeight, AVRational inPixel, int outWidth, int outHeight,
                         AVRational framePixel, SizeStep step) {
  if (framePixel.num <= 0 || framePixel.den <= 0) return FitFilter(inWidth, inHeight, outWidth, outHeight, step);
  const std::string setShape = "setsar=" + Rational(framePixel);
  const double picture = DisplayShape(inWidth, inHeight, inPixel);
  const double frame = DisplayShape(outWidth, outHeight, framePixel);
  if (SameShape(picture, frame)) {
    const std::string fit = FitFilter(inWidth, inHeight, outWidth, outHeight, step);
    return fit.empty() ? setShape : fit + "," + setShape;
  }
  // The picture's size in the frame's pixels: as wide as the frame when it is the wider shape,
  // as high as the frame otherwise.
  int width = outWidth, height = outHeight;
  if (picture > frame) {
    height = EvenWithin(outWidth * av_q2d(framePixel) / picture, outHeight);
  } else {
    width = EvenWithin(outHeight * picture / av_q2d(framePixel), outWidth);
  }
  const int x = (outWidth - width) / 4 * 2, y = (outHeight - height) / 4 * 2;
  return "scale=" + std::to_string(width) + ":" + std::to_string(height) +
         ":flags=bicubic,pad=" + std::to_string(outWidth) + ":" + std::to_string(outHeight) + ":" + std::to_string(x) +
         ":" + std::to_string(y) + ":black," + setShape;
}

}  // namespace engine
