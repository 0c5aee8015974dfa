#pragma once
// Fits decoded frames onto an output frame rate the way the ffmpeg command-line tool does:
// duplicating and dropping frames for constant-rate containers, only dropping or shifting
// for containers that store each frame's time. Owned by the converting thread.
#include <cstdint>

namespace engine {

class VideoSync {
 public:
  enum class Mode {
    ConstantRate,          // duplicate and drop to a steady rate from time 0
    ConstantRateFromFirst, // the same, but the first frame keeps its own time
    VariableRate,          // drop frames that fall on an earlier slot, never duplicate
    Passthrough            // every frame at its own time
  };

  struct Decision {
    int64_t firstPts = 0;    // output time of the first copy, in output frame slots
    int copies = 0;          // how many frames to encode in all (0 drops the frame)
    int previousCopies = 0;  // how many of them repeat the previous frame first
  };

  explicit VideoSync(Mode mode) : mode_(mode) {}

  // `slot` is the frame's time in output frame slots (fractional); `duration` its length
  // in slots (at most 1). A negative `slot` never happens after the input's start offset,
  // but is handled.
  Decision Next(double slot, double duration);

  // Repeats of the last frame to add at the end of the stream (all previousCopies).
  Decision Finish();

  int64_t framesOut() const { return framesOut_; }

 private:
  Mode mode_;
  int64_t nextPts_ = 0;
  int64_t framesOut_ = 0;
  int recentPreviousCopies_[3] = {0, 0, 0};
};

}  // namespace engine
