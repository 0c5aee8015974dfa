#include "engine/player/PictureSkip.h"

#include <algorithm>
#include <iterator>

namespace engine {

namespace {

constexpr AVDiscard kLevels[] = {AVDISCARD_DEFAULT, AVDISCARD_NONREF, AVDISCARD_BIDIR, AVDISCARD_NONKEY};
constexpr int kTop = static_cast<int>(std::size(kLevels)) - 1;
// Pictures in time this long let the decoder take a step back.
constexpr int64_t kInTimeToStepBack = 1'000'000;
// Pictures left out this long make it take a step: a single picture that costs more than the
// others (a key frame full of detail) leaves out two or three and is caught up with at once.
constexpr int64_t kLateToStep = 250'000;
// A step shows only in the pictures decoded after it: the decoder's threads hold a picture each
// and it holds back a few to put them in order, some twenty pictures at most.
constexpr int64_t kPicturesUnderWay = 20;
constexpr int64_t kLeastBetweenSteps = 500'000;

}  // namespace

bool PictureSkip::Came(int64_t pts, bool waited, int64_t lateness, int64_t frameDuration) {
  const int64_t settle = std::max(kLeastBetweenSteps, kPicturesUnderWay * frameDuration);
  const bool settled = !stepped_ || pts - steppedAt_ >= settle;
  if (lateness > frameDuration) {
    inTime_ = false;
    if (!late_) {
      late_ = true;
      lateSince_ = pts;
    }
    // The pictures decoded before a step still come later and later; once they catch up, they
    // need no further step.
    const bool later = lateness > latestSinceStep_;
    latestSinceStep_ = std::max(latestSinceStep_, lateness);
    if (level_ == kTop || !settled || !later || pts - lateSince_ < kLateToStep) return false;
    ++level_;
  } else {
    late_ = false;
    if (!waited) return false;  // shown a little late: neither
    if (!inTime_) {
      inTime_ = true;
      inTimeSince_ = pts;
    }
    if (level_ == 0 || !settled || pts - inTimeSince_ < kInTimeToStepBack) return false;
    --level_;
    inTime_ = false;
  }
  stepped_ = true;
  steppedAt_ = pts;
  latestSinceStep_ = std::max<int64_t>(lateness, 0);
  return true;
}

AVDiscard PictureSkip::Discard() const { return kLevels[level_]; }

void PictureSkip::Reset() { *this = PictureSkip(); }

}  // namespace engine
