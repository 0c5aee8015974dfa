#pragma once
// Where the sound sits in containers that store no time for it: AVI plays its sound sample
// after sample from the first, so every gap in the sound's times (a late start, a dropout in a
// broadcast) is written as silence and every overlap cut, or all later sound would play early
// or late against the picture. The encoder's own lead-in (the samples it puts before the sound,
// which an AVI cannot tell the player to skip) is taken out of the silence before the sound, or
// out of the sound's first samples. Owned by the thread that filters the sound.
#include <cstdint>

#include "engine/common/AvHandles.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// True for containers that play a sound stream from its first sample whatever its time.
bool LosesSoundStart(const AVOutputFormat* muxer);

class SoundGaps {
 public:
  SoundGaps() = default;
  // `leadIn`: the encoder's lead-in in seconds; `limit`: a gap longer than this many
  // microseconds (a first sound after the content's end) is a broken time, not a gap, and gets
  // no silence.
  SoundGaps(double leadIn, int64_t limit) : active_(true), leadIn_(leadIn), limit_(limit) {}

  bool active() const { return active_; }

  // Called with each sound frame, its pts counting samples from the output's start. Cuts from
  // its start what overlaps the sound before it (or falls in the lead-in) and times it where it
  // is written; `frame` may come back empty (nb_samples 0), to be skipped. The silence due
  // before it is then handed out by NextSilence. Returns an AVERROR code; 0 on success.
  int Fit(AVFrame* frame);

  // The next piece of the silence due before the frame last fitted, in that frame's format: a
  // tenth of a second at most, so that the filters and the encoder take a long gap piece by
  // piece. Null once the gap is filled, or on failure (`err` < 0).
  FramePtr NextSilence(const AVFrame* like, int& err);

 private:
  bool active_ = false;
  bool started_ = false;
  double leadIn_ = 0;
  int64_t limit_ = 0;
  int rate_ = 0;
  int64_t written_ = 0;     // where the next sample is played, counted from the output's start
  int64_t silenceAt_ = 0;   // the silence still due before the frame last fitted runs from here
  int64_t silenceEnd_ = 0;  // to here, where that frame starts
};

}  // namespace engine
