#include "engine/media/TimestampContinuity.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

bool IsLargeJump(int64_t delta) {
  return delta < -TimestampContinuity::kLargeJump || delta > TimestampContinuity::kLargeJump;
}

}  // namespace

TimestampContinuity::TimestampContinuity(bool formatMayJump, std::vector<int64_t> statedEnds)
    : formatMayJump_(formatMayJump), streams_(statedEnds.size()) {
  for (std::size_t i = 0; i < statedEnds.size(); ++i) streams_[i].statedEnd = std::max<int64_t>(statedEnds[i], 0);
}

bool TimestampContinuity::Stray(const StreamTimes& times, int64_t t) {
  // Without a stated length a far time cannot be told from a jump the file really makes.
  if (!times.seen || times.statedEnd <= 0 || !IsLargeJump(t - times.next)) return false;
  return t < -kLargeJump || t > times.statedEnd + kLargeJump;
}

void TimestampContinuity::Note(StreamTimes& times, int64_t dts, int64_t duration) {
  times.seen = true;
  times.last = dts;
  times.next = dts + std::max<int64_t>(duration, 0);
  anySeen_ = true;
  fileLast_ = dts;
}

TimestampContinuity::Verdict TimestampContinuity::Judge(std::size_t stream, std::optional<int64_t> dts,
                                                        std::optional<int64_t> pts, int64_t duration) {
  Verdict verdict;
  if (stream >= streams_.size()) return verdict;
  StreamTimes& times = streams_[stream];
  if (!dts) {
    verdict.dropPts = pts && Stray(times, *pts);
    return verdict;
  }
  if (formatMayJump_) {
    if (times.seen) {
      const int64_t delta = *dts - times.next;
      if (IsLargeJump(delta) || *dts + kBackwardSlack < times.last) verdict.correction = -delta;
    } else if (anySeen_) {
      // A stream's first packet is held against the others: it may not start far from them.
      const int64_t delta = *dts - fileLast_;
      if (IsLargeJump(delta)) verdict.correction = -delta;
    }
  } else if (Stray(times, *dts)) {
    verdict.dropDts = true;
    verdict.dropPts = pts && Stray(times, *pts);
    return verdict;
  }
  const int64_t corrected = *dts + verdict.correction;
  verdict.dropPts = pts && IsLargeJump(*pts + verdict.correction - corrected);
  Note(times, corrected, duration);
  return verdict;
}

}  // namespace engine
