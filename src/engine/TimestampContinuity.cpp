/*
 * Works out, packet by packet, how far to shift an input's decoding times. Each stream is checked
 * against where its previous packet ended, and a stream's first packet against the latest packet
 * of any stream. Both references then store the corrected time.
 */
#include "engine/TimestampContinuity.h"

#include <algorithm>

namespace engine {

namespace {

bool IsLargeJump(int64_t delta) {
  return delta < -TimestampContinuity::kLargeJump || delta > TimestampContinuity::kLargeJump;
}

}  // namespace

TimestampContinuity::TimestampContinuity(bool formatMayJump, std::size_t streams)
    : formatMayJump_(formatMayJump), streams_(streams) {}

int64_t TimestampContinuity::Correction(std::size_t stream, bool hasDts, int64_t dts, int64_t duration) {
  if (!hasDts || stream >= streams_.size()) return 0;
  StreamTimes& times = streams_[stream];
  int64_t correction = 0;
  if (formatMayJump_) {
    if (times.seen) {
      const int64_t delta = dts - times.next;
      // With next at 5,000,000 and dts at 20,000,000, delta is 15,000,000, above kLargeJump, so
      // the correction is -15,000,000. A smaller step back past kBackwardSlack also counts.
      if (IsLargeJump(delta) || dts + kBackwardSlack < times.last) correction = -delta;
    } else if (anySeen_) {
      // A stream's first packet is held against the others: it may not start far from them.
      const int64_t delta = dts - fileLast_;
      if (IsLargeJump(delta)) correction = -delta;
    }
  }
  dts += correction;
  times.seen = true;
  times.last = dts;
  // A negative duration is treated as zero, so next never falls before last.
  times.next = dts + std::max<int64_t>(duration, 0);
  anySeen_ = true;
  fileLast_ = dts;
  return correction;
}

}  // namespace engine
