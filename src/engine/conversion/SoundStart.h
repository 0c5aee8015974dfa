#pragma once
// Where the sound starts in containers that store no start time for it: AVI plays its sound
// from the first sample, so the sound is made to start where the picture does. A gap before the
// sound is written as silence, and the encoder's own lead-in (the samples it puts before the
// sound, which an AVI cannot tell the player to skip) is taken out of that silence, or out of
// the sound's first samples. Owned by the thread that filters the sound.
#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

namespace engine {

// True for containers that play a sound stream from its first sample whatever its time.
bool LosesSoundStart(const AVOutputFormat* muxer);

class SoundStart {
 public:
  SoundStart() = default;
  // `leadIn`: the encoder's lead-in in seconds; `limit`: a first sound later than this many
  // microseconds is a broken time rather than a gap, and gets no silence.
  SoundStart(double leadIn, int64_t limit) : active_(true), leadIn_(leadIn), limit_(limit) {}

  bool active() const { return active_; }

  // Called with each sound frame, in the format `source` (an "abuffer") was built for, its pts
  // counting samples from the output's start, until active() turns false. Feeds silence ahead
  // of the first frame, or cuts the lead-in's length from the frames' start; `frame` may come
  // back empty (nb_samples 0), to be skipped. Returns an AVERROR code; 0 on success.
  int Fit(AVFilterContext* source, AVFrame* frame);

 private:
  bool active_ = false;
  double leadIn_ = 0;
  int64_t limit_ = 0;
};

}  // namespace engine
