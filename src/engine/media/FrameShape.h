#pragma once
// Fitting a picture's display shape into an output that cannot state every pixel shape. An
// output whose codec and container have no field for it (Sorenson video in FLV) is shown with
// square pixels; a disc standard allows only some display shapes. Such an output gets a pixel
// shape of its own, and a picture of another display shape is scaled into its frame with black
// borders rather than stretched. Pure functions, any thread.
#include <string>
#include <vector>

#include "engine/media/PictureGeometry.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

struct ShapeRoom {
  bool squarePixelsOnly = false;          // nothing in the output states a pixel shape
  std::vector<AVRational> displayShapes;  // the only display shapes allowed; empty: any
  bool squarePixelsToo = false;           // besides them, square pixels in a frame of any shape
};

// What `encoder`'s pictures written by `muxer` can state; `disc` for the VCD, SVCD and DVD
// standards, which allow 4:3 and 16:9 pictures only. MPEG-2 video names a display shape
// (4:3, 16:9, 2.21:1) or square pixels, nothing else.
ShapeRoom ShapeRoomOf(const AVOutputFormat* muxer, AVCodecID encoder, bool disc);

// Width over height as shown, of `width` x `height` pixels of shape `pixel`.
double DisplayShape(int width, int height, AVRational pixel);

// The pixel shape of an output frame of `width` x `height` that shows a picture of display
// shape `pictureShape`: {0, 1} when the output states whatever shape the scaled picture has;
// square where nothing states it; where only some display shapes are allowed, the one of the
// allowed shape nearest the picture's.
AVRational FramePixelShape(int width, int height, double pictureShape, const ShapeRoom& room);

// The width that shows `height` lines of display shape `pictureShape` with square pixels: even,
// and on the encoder's step.
int SquarePixelWidth(int height, double pictureShape, SizeStep step);

// The filters that bring a picture of inWidth x inHeight pixels of shape `inPixel` into an
// output frame of outWidth x outHeight pixels of shape `framePixel`: FitFilter's and nothing
// more for {0, 1}; otherwise scaled to fill the frame when the shapes agree (within 1%), and
// else scaled to fit inside, centred between black borders; the frame's pixel shape set last.
std::string FitIntoFrame(int inWidth, int inHeight, AVRational inPixel, int outWidth, int outHeight,
                         AVRational framePixel, SizeStep step);

}  // namespace engine
