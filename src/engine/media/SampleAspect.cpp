#include "engine/media/SampleAspect.h"

namespace engine {

AVRational StreamSampleAspect(const AVFormatContext* input, const AVStream* stream, const AVFrame* frame) {
  // The library reads its arguments only; its signature predates const.
  AVRational shape = av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(input), const_cast<AVStream*>(stream),
                                                  const_cast<AVFrame*>(frame));
  if (shape.num <= 0 || shape.den <= 0) return AVRational{1, 1};
  // Reduced, so that equal shapes compare equal and filter arguments stay small.
  av_reduce(&shape.num, &shape.den, shape.num, shape.den, 1 << 16);
  return shape;
}

}  // namespace engine
