#pragma once
// The format a resampler or a filter chain was built for: a sound stream may change its rate,
// sample format or channels on the way (a broadcast switching between stereo and 5.1, joined
// pieces), and what was built for the old format must then be built again.
// A plain value; used by one thread at a time, whichever owns the thing built.
extern "C" {
#include <libavutil/channel_layout.h>
}

namespace engine {

class SoundFormat {
 public:
  SoundFormat() = default;
  ~SoundFormat() { av_channel_layout_uninit(&layout_); }
  SoundFormat(const SoundFormat&) = delete;
  SoundFormat& operator=(const SoundFormat&) = delete;

  bool Matches(int rate, int format, const AVChannelLayout& layout) const {
    return rate == rate_ && format == format_ && av_channel_layout_compare(&layout, &layout_) == 0;
  }
  // Remembers this format; 0, or a negative AVERROR when the layout could not be copied.
  int Take(int rate, int format, const AVChannelLayout& layout) {
    rate_ = rate;
    format_ = format;
    av_channel_layout_uninit(&layout_);
    return av_channel_layout_copy(&layout_, &layout);
  }
  const AVChannelLayout& Layout() const { return layout_; }

 private:
  int rate_ = 0;
  int format_ = -1;
  AVChannelLayout layout_{};
};

}  // namespace engine
