#include "engine/conversion/VideoSync.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The nearest slot, halves away from zero as FFmpeg's rescaling rounds them.
int64_t NearestSlot(double slot) { return static_cast<int64_t>(std::llround(slot)); }

}  // namespace

VideoSync::Decision VideoSync::Emit(int64_t first, int64_t count) {
  Decision d;
  d.firstPts = first;
  d.copies = d.previousCopies = static_cast<int>(std::max<int64_t>(count, 0));
  nextPts_ = first + d.copies;
  framesOut_ += d.copies;
  return d;
}

VideoSync::Decision VideoSync::Next(double slot, double duration) {
  const int64_t own = NearestSlot(slot);
  if (mode_ == Mode::Passthrough) {
    Decision d;
    d.firstPts = std::max(nextPts_, own);
    d.copies = 1;
    nextPts_ = d.firstPts + 1;
    ++framesOut_;
    return d;
  }
  const bool variable = mode_ == Mode::VariableRate || mode_ == Mode::VariableRateFromZero;
  Decision d;
  if (!held_) {
    // The first frame: a file that starts at 0 shows it from there.
    const bool fromZero = mode_ == Mode::ConstantRate || mode_ == Mode::VariableRateFromZero;
    nextPts_ = fromZero ? 0 : std::max<int64_t>(own, 0);
    d.firstPts = nextPts_;
  } else if (variable) {
    // The held frame is shown once, unless this one takes its slot.
    d = own > heldSlot_ ? Emit(heldSlot_, 1) : Emit(nextPts_, 0);
  } else {
    // The held frame fills every slot up to this one's.
    d = Emit(nextPts_, own - nextPts_);
  }
  heldSlot_ = !held_ && mode_ == Mode::VariableRateFromZero ? 0 : std::max(own, nextPts_);
  held_ = true;
  heldEnd_ = NearestSlot(slot + duration);
  return d;
}

VideoSync::Decision VideoSync::Finish() {
  if (!held_) return Emit(nextPts_, 0);
  held_ = false;
  if (mode_ == Mode::VariableRate || mode_ == Mode::VariableRateFromZero) return Emit(heldSlot_, 1);
  // The last picture is shown at least once, also where its length (known from the stated
  // rate only, which a varying rate belies) would end it in a slot already shown.
  return Emit(nextPts_, std::max<int64_t>(heldEnd_ - nextPts_, 1));
}

}  // namespace engine
