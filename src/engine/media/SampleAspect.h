#pragma once
// The shape of a stream's pixels as players and the ffmpeg tool read it: what the container
// states first, then what the pictures state. WebM, Matroska and ASF files often state the
// shape in the container only, their VP8, VP9 or WMV pictures carrying none or a square one.
// Any thread that may read the stream.
extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// `frame` may be null: the codec parameters' shape stands in for the picture's. Square when
// neither states one: players show such a picture (screen and phone recordings, Cinepak and
// other codecs with no field for it) with square pixels, so a resize must keep that shape.
AVRational StreamSampleAspect(const AVFormatContext* input, const AVStream* stream, const AVFrame* frame);

}  // namespace engine
