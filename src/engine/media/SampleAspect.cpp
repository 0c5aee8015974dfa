#include "engine/media/SampleAspect.h"

namespace engine {

AVRational StreamSampleAspect(const AVFormatContext* input, const AVStream* stream, const AVFrame* frame) {
  // The library reads its arguments only; its signature predates const.
  return av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(input), const_cast<AVStream*>(stream),
                                      const_cast<AVFrame*>(frame));
}

}  // namespace engine
