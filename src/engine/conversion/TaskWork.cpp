#include "engine/conversion/TaskWork.h"

#include <algorithm>

#include "engine/conversion/EncoderChoice.h"
#include "engine/conversion/OutputSettings.h"

namespace engine {

namespace {

// Processor time per million pixels against decoding them (H.264), and per second of sound,
// measured on this program's conversions at the presets' settings: x264 spends about four times
// what decoding does, the older picture encoders (MPEG-1/2/4, H.263) about half; decoding and
// encoding a second of sound costs about what two million decoded pixels do.
constexpr double kFrameThreadedEncoderWork = 4.0;
constexpr double kPictureEncoderWork = 0.5;
constexpr double kSoundWorkPerSecond = 2.0;

double PictureEncoderWork(const TOutputOptions& out, const DiscTargetSettings& disc) {
  std::string muxerError, name;
  const AVOutputFormat* muxer = ChooseMuxer(out, muxerError);
  if (!muxer) return kPictureEncoderWork;
  const AVCodec* encoder =
      FindEncoder(out.VideoCodec, disc.videoEncoder, muxer, out.FileName, AVMEDIA_TYPE_VIDEO, name);
  // An encoder with frame threads of its own (x264) searches far harder than those without.
  return encoder && (encoder->capabilities & AV_CODEC_CAP_OTHER_THREADS) ? kFrameThreadedEncoderWork
                                                                         : kPictureEncoderWork;
}

}  // namespace

double EstimateTaskWork(const TFileStreamInfo& in, const TOutputOptions& out) {
  double seconds = static_cast<double>(in.Duration) / AV_TIME_BASE;
  if (out.TimeLength != kTimeUnset && out.TimeLength > 0) {
    seconds = std::min(seconds, static_cast<double>(out.TimeLength) / 1e6);
  }
  if (seconds <= 0) return 0;
  double perSecond = 0;
  if (in.VideoStreams > 0 && !out.DisableVideo) {
    if (in.VideoWidth <= 0 || in.VideoHeight <= 0 || in.VideoFrameRate <= 0) return 0;
    const AVRational sourceRate = av_d2q(in.VideoFrameRate, 100000);
    const DiscTargetSettings disc =
        out.TargetType == ttIgnore ? DiscTargetSettings{}
                                   : DiscTarget(out.TargetType, DecideNorm(out.NormType, sourceRate, out.NormDefault));
    int width = disc.width > 0 ? disc.width : in.VideoWidth;
    int height = disc.height > 0 ? disc.height : in.VideoHeight;
    int setWidth = 0, setHeight = 0;
    if (ParseFrameSize(out.FrameSize, setWidth, setHeight)) width = setWidth, height = setHeight;
    AVRational rate{0, 1};
    double outRate = disc.frameRate.num > 0 ? av_q2d(disc.frameRate) : in.VideoFrameRate;
    if (ParseFrameRate(out.FrameRate, rate)) outRate = av_q2d(rate);
    const double decoded = static_cast<double>(in.VideoWidth) * in.VideoHeight * in.VideoFrameRate / 1e6;
    const double encoded = static_cast<double>(width) * height * outRate / 1e6;
    perSecond += decoded + encoded * PictureEncoderWork(out, disc);
  }
  if (in.AudioStreams > 0 && !out.DisableAudio) perSecond += kSoundWorkPerSecond;
  return seconds * perSecond;
}

double WeighedTasksLeft(const std::vector<double>& work, int index, double enough) {
  const double own =
      index >= 0 && static_cast<std::size_t>(index) < work.size() ? work[static_cast<std::size_t>(index)] : 0;
  double left = 1;
  for (std::size_t j = static_cast<std::size_t>(index) + 1; j < work.size() && left < enough; ++j) {
    left += own > 0 && work[j] > 0 ? std::min(1.0, work[j] / own) : 1.0;
  }
  return std::min(left, enough);
}

}  // namespace engine
