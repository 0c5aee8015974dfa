#include "engine/media/TimestampContinuity.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

bool IsLargeJump(int64_t delta) {
  return delta < -TimestampContinuity::kLargeJump || delta > TimestampContinuity::kLargeJump;
}

std::optional<int64_t> KeyTime(const StartPacket& p) { return p.dts ? p.dts : p.pts; }

// The stream's usual packet length, for packets that state none.
int64_t UsualDuration(const std::vector<StartPacket>& packets, std::size_t stream) {
  std::vector<int64_t> lengths;
  for (const StartPacket& p : packets) {
    if (p.stream == stream && p.duration > 0) lengths.push_back(p.duration);
  }
  if (lengths.empty()) return 0;
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
  return lengths[lengths.size() / 2];
}

void MendStreamStart(std::vector<StartPacket>& packets, std::size_t stream) {
  std::vector<std::size_t> timed;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].stream == stream && KeyTime(packets[i])) timed.push_back(i);
  }
  std::size_t longestStart = 0, longest = 0, runStart = 0;
  for (std::size_t k = 1; k <= timed.size(); ++k) {
    if (k < timed.size() && !IsLargeJump(*KeyTime(packets[timed[k]]) - *KeyTime(packets[timed[k - 1]]))) continue;
    if (k - runStart > longest) {
      longest = k - runStart;
      longestStart = runStart;
    }
    runStart = k;
  }
  if (longestStart == 0) return;
  const int64_t usual = UsualDuration(packets, stream);
  int64_t at = *KeyTime(packets[timed[longestStart]]);
  for (std::size_t k = longestStart; k-- > 0;) {
    StartPacket& p = packets[timed[k]];
    at -= p.duration > 0 ? p.duration : usual;
    if (p.dts) {
      // A picture shown a frame or two after it is decoded keeps that distance.
      p.pts = p.pts ? std::optional<int64_t>(at + *p.pts - *p.dts) : std::nullopt;
      p.dts = at;
    } else {
      p.pts = at;
    }
  }
}

}  // namespace

std::optional<int64_t> MendStartTimes(std::vector<StartPacket>& packets) {
  std::size_t streams = 0;
  for (StartPacket& p : packets) {
    if (p.dts && p.pts && IsLargeJump(*p.pts - *p.dts)) p.pts.reset();
    streams = std::max(streams, p.stream + 1);
  }
  for (std::size_t stream = 0; stream < streams; ++stream) MendStreamStart(packets, stream);
  std::optional<int64_t> start;
  for (const StartPacket& p : packets) {
    const std::optional<int64_t> t = p.pts ? p.pts : p.dts;
    if (t && (!start || *t < *start)) start = t;
  }
  return start;
}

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
