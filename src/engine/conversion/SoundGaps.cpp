/*
 * Places each sound frame at the running count of samples already written. Fit cuts overlaps from
 * a frame's start. For a gap no longer than the limit, Fit moves the frame to the gap's end and
 * records the gap as due silence, which NextSilence hands out piece by piece. Each Fit resets the
 * pending silence, so it must be drained before the next frame is fitted.
 */
#include "engine/conversion/SoundGaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace engine {

namespace {

// Drops the first `count` samples of `frame` (fewer than it holds).
int DropFirstSamples(AVFrame* frame, int count) {
  FramePtr rest(av_frame_alloc());
  if (!rest) return AVERROR(ENOMEM);
  rest->format = frame->format;
  rest->sample_rate = frame->sample_rate;
  // With 1024 samples and count 100, the 924 samples from offset 100 are copied, and pts moves on
  // by 100.
  rest->nb_samples = frame->nb_samples - count;
  int err = av_channel_layout_copy(&rest->ch_layout, &frame->ch_layout);
  if (err >= 0) err = av_frame_get_buffer(rest.get(), 0);
  if (err >= 0) err = av_frame_copy_props(rest.get(), frame);
  if (err >= 0) {
    err = av_samples_copy(rest->extended_data, frame->extended_data, 0, count, rest->nb_samples,
                          rest->ch_layout.nb_channels, static_cast<AVSampleFormat>(rest->format));
  }
  if (err < 0) return err;
  rest->pts = frame->pts + count;
  av_frame_unref(frame);
  av_frame_move_ref(frame, rest.get());
  return 0;
}

}  // namespace

bool LosesSoundStart(const AVOutputFormat* muxer) { return muxer && std::strcmp(muxer->name, "avi") == 0; }

int SoundGaps::Fit(AVFrame* frame) {
  const int rate = frame->sample_rate;
  if (rate <= 0) return 0;
  if (!started_) {
    // A first frame without a time, or one starting past the limit, marks the class inactive and
    // is left as it is.
    if (frame->pts == AV_NOPTS_VALUE || (frame->pts > 0 && av_rescale(frame->pts, AV_TIME_BASE, rate) > limit_)) {
      active_ = false;
      return 0;
    }
    started_ = true;
    rate_ = rate;
    // The encoder's input starts here, so that its lead-in ends where the picture starts.
    written_ = std::llround(leadIn_ * rate);
  }
  if (rate != rate_) {  // the input's sound changed its rate; the chain was rebuilt for it
    // Keeps the count in seconds when the rate changes, e.g. 48000 samples at 48000 Hz become
    // 44100 at 44100 Hz.
    written_ = av_rescale(written_, rate, rate_);
    rate_ = rate;
  }
  silenceAt_ = silenceEnd_ = written_;
  // A few samples either way are the rounding of the input's times, not a gap or an overlap.
  const int64_t slack = rate / 200;
  const int64_t at = frame->pts == AV_NOPTS_VALUE ? written_ : frame->pts;
  if (at < written_ - slack) {
    const int64_t cut = written_ - at;
    // A frame lying wholly before what was already written is emptied.
    if (cut >= frame->nb_samples) {
      frame->nb_samples = 0;
      return 0;
    }
    const int err = DropFirstSamples(frame, static_cast<int>(cut));
    if (err < 0) return err;
  } else if (at > written_ + slack && av_rescale(at - written_, AV_TIME_BASE, rate) <= limit_) {
    silenceEnd_ = at;
  }
  frame->pts = silenceEnd_;
  written_ = silenceEnd_ + frame->nb_samples;
  return 0;
}

FramePtr SoundGaps::NextSilence(const AVFrame* like, int& err) {
  err = 0;
  if (silenceAt_ >= silenceEnd_) return nullptr;
  // At 48000 Hz the pieces are 4800 samples, and the last one holds only what remains.
  const int count = static_cast<int>(std::min<int64_t>(std::max(1, rate_ / 10), silenceEnd_ - silenceAt_));
  FramePtr silence(av_frame_alloc());
  if (!silence) {
    err = AVERROR(ENOMEM);
    return nullptr;
  }
  silence->format = like->format;
  silence->sample_rate = like->sample_rate;
  silence->nb_samples = count;
  err = av_channel_layout_copy(&silence->ch_layout, &like->ch_layout);
  if (err >= 0) err = av_frame_get_buffer(silence.get(), 0);
  if (err >= 0) {
    err = av_samples_set_silence(silence->extended_data, 0, count, silence->ch_layout.nb_channels,
                                 static_cast<AVSampleFormat>(silence->format));
  }
  if (err < 0) return nullptr;
  silence->pts = silenceAt_;
  silenceAt_ += count;
  return silence;
}

}  // namespace engine
