// The preview player's sound: resampling decoded sound to what the device plays and queuing it,
// from the seek target on. Player thread.
#include "engine/player/PlayerLoop.h"

#include <algorithm>

#include "engine/media/TimestampContinuity.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace engine {

namespace {

// Less than this between two stretches of sound is the rounding of their times.
constexpr int64_t kSmallestSoundGap = 10'000;

}  // namespace

void PlayerLoop::PlayPendingSound() {
  if (WaitForSoundTurn(pendingSound_.front().second) == Wait::Interrupted) {
    interrupted_ = true;
    return;
  }
  QueuePendingSound();
}

void PlayerLoop::QueuePendingSound() {
  for (const auto& [kept, keptPts] : pendingSound_) QueueSound(kept.get(), keptPts);
  pendingSound_.clear();
}

void PlayerLoop::QueueSound(const AVFrame* frame, int64_t pts) {
  if (soundFailed_) return;
  if (!sound_.IsOpen()) {
    if (!sound_.Open(frame->sample_rate, frame->ch_layout.nb_channels)) {
      soundFailed_ = true;  // no audio device: the picture plays on without sound
      return;
    }
    s_.soundOpen.store(true);
    bool quiet = true;
    {
      std::lock_guard lock(s_.mutex);
      quiet = s_.paused || s_.clock.Held();
    }
    SyncSound(quiet);
  }
  const int channels = sound_.Channels();
  // A stream may change its channels, rate or sample format on the way (a broadcast switching
  // between 5.1 and stereo): the converter would read planes the frame does not have.
  if (swr_ && !swrInput_.Matches(frame->sample_rate, frame->format, frame->ch_layout)) swr_.reset();
  if (!swr_) {
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext* raw = nullptr;
    int err = swrInput_.Take(frame->sample_rate, frame->format, frame->ch_layout);
    // swr_alloc_set_opts2 only reads the layouts; FFmpeg 5.1 declares them without const.
    if (err >= 0)
      err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, sound_.Rate(),
                                const_cast<AVChannelLayout*>(&swrInput_.Layout()),
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    swr_.reset(raw);
    if (err < 0 || swr_init(swr_.get()) < 0) {
      swr_.reset();
      soundFailed_ = true;
      return;
    }
  }
  const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
  if (capacity <= 0) return;
  soundBuffer_.resize(static_cast<size_t>(capacity) * channels * 2);
  uint8_t* out[1] = {soundBuffer_.data()};
  const int samples =
      swr_convert(swr_.get(), out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (samples <= 0) return;
  // Sound from before a seek target is not heard.
  int64_t skip = 0;
  if (pts < showFrom_) skip = std::min<int64_t>((showFrom_ - pts) * sound_.Rate() / AV_TIME_BASE, samples);
  const int64_t start = std::max(pts, showFrom_);
  // Sound that starts late, or resumes after a gap, is heard at its time: the gap is heard as
  // silence. A jump further than any gap is the file's times jumping, and the clock jumps with it.
  const int64_t heardUpTo = soundEnd_ != AV_NOPTS_VALUE ? soundEnd_ : Position();
  const int64_t gap = start - heardUpTo;
  if (gap >= kSmallestSoundGap && gap < TimestampContinuity::kLargeJump) sound_.PushSilence(gap, heardUpTo);
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  sound_.Push(soundBuffer_.data() + skip * frameBytes, (samples - skip) * frameBytes, start);
  soundEnd_ = start + (samples - skip) * AV_TIME_BASE / sound_.Rate();
}

}  // namespace engine
