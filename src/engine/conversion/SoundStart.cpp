#include "engine/conversion/SoundStart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/common/AvHandles.h"

extern "C" {
#include <libavfilter/buffersrc.h>
#include <libavutil/samplefmt.h>
}

namespace engine {

namespace {

// A frame of `count` samples of silence in `like`'s format, at `pts`.
FramePtr Silence(const AVFrame* like, int count, int64_t pts, int& err) {
  FramePtr silence(av_frame_alloc());
  if (!silence) {
    err = AVERROR(ENOMEM);
    return silence;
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
  silence->pts = pts;
  return silence;
}

// Drops the first `count` samples of `frame` (fewer than it holds).
int DropFirstSamples(AVFrame* frame, int count) {
  FramePtr rest(av_frame_alloc());
  if (!rest) return AVERROR(ENOMEM);
  rest->format = frame->format;
  rest->sample_rate = frame->sample_rate;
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

int SoundStart::Fit(AVFilterContext* source, AVFrame* frame) {
  const int rate = frame->sample_rate;
  if (frame->pts == AV_NOPTS_VALUE || rate <= 0 ||
      (frame->pts > 0 && av_rescale(frame->pts, AV_TIME_BASE, rate) > limit_)) {
    active_ = false;
    return 0;
  }
  // The encoder's input starts here, so that its lead-in ends where the picture starts.
  const int64_t start = std::llround(leadIn_ * rate);
  if (frame->pts < start) {
    const int64_t cut = start - frame->pts;
    if (cut >= frame->nb_samples) {
      frame->nb_samples = 0;  // all of it falls in the lead-in; the next frame is looked at too
      return 0;
    }
    active_ = false;
    return DropFirstSamples(frame, static_cast<int>(cut));
  }
  active_ = false;
  // A tenth of a second at a time, so that a long gap costs little memory.
  const int64_t piece = std::max(1, rate / 10);
  for (int64_t at = start; at < frame->pts; at += piece) {
    int err = 0;
    FramePtr silence = Silence(frame, static_cast<int>(std::min(piece, frame->pts - at)), at, err);
    if (err >= 0) err = av_buffersrc_add_frame_flags(source, silence.get(), AV_BUFFERSRC_FLAG_PUSH);
    if (err < 0) return err;
  }
  return 0;
}

}  // namespace engine
