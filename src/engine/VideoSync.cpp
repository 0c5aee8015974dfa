#include "engine/VideoSync.h"

#include <algorithm>
#include <cmath>

namespace engine {

VideoSync::Decision VideoSync::Next(double slot, double duration) {
  Decision d;
  double delta0 = slot - static_cast<double>(nextPts_);  // how far the frame is past the next free slot
  double delta = delta0 + duration;
  int copies = 1;
  int previous = 0;

  // A frame that starts before the next slot but reaches into it is clipped to that slot.
  if (delta0 < 0 && delta > 0 && mode_ != Mode::Passthrough) {
    slot = static_cast<double>(nextPts_);
    duration += delta0;
    delta0 = 0;
  }

  switch (mode_) {
    case Mode::ConstantRateFromFirst:
      if (framesOut_ == 0 && delta0 >= 0.5) {
        delta = duration;
        delta0 = 0;
        nextPts_ = std::llrint(slot);
      }
      [[fallthrough]];
    case Mode::ConstantRate:
      if (delta < -1.1) {
        copies = 0;
      } else if (delta > 1.1) {
        copies = static_cast<int>(std::llrint(delta));
        if (delta0 > 1.1) previous = static_cast<int>(std::llrint(delta0 - 0.6));
      }
      break;
    case Mode::VariableRate:
      if (delta <= -0.6) {
        copies = 0;
      } else if (delta > 0.6) {
        nextPts_ = std::max(nextPts_, static_cast<int64_t>(std::llrint(slot)));
      }
      break;
    case Mode::Passthrough:
      nextPts_ = std::max(nextPts_, static_cast<int64_t>(std::llrint(slot)));
      break;
  }
  copies = std::max(copies, 0);
  previous = std::min(previous, copies);
  recentPreviousCopies_[2] = recentPreviousCopies_[1];
  recentPreviousCopies_[1] = recentPreviousCopies_[0];
  recentPreviousCopies_[0] = previous;

  d.firstPts = nextPts_;
  d.copies = copies;
  d.previousCopies = previous;
  nextPts_ += copies;
  framesOut_ += copies;
  return d;
}

VideoSync::Decision VideoSync::Finish() {
  Decision d;
  d.firstPts = nextPts_;
  if (mode_ == Mode::ConstantRate || mode_ == Mode::ConstantRateFromFirst) {
    // Keep the repeat pattern of the last frames going for the final one.
    const int a = recentPreviousCopies_[0], b = recentPreviousCopies_[1], c = recentPreviousCopies_[2];
    d.copies = d.previousCopies = std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
  nextPts_ += d.copies;
  framesOut_ += d.copies;
  return d;
}

}  // namespace engine
