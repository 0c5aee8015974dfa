#include "engine/media/TimestampContinuity.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

constexpr int64_t kLargeJump = TimestampContinuity::kLargeJump;

bool IsLargeJump(int64_t delta) { return delta < -kLargeJump || delta > kLargeJump; }

// A packet's length that is no length: none stated, or one that holds a jump of the clock.
bool SaneLength(int64_t duration) { return duration > 0 && duration <= kLargeJump; }

std::optional<int64_t> KeyTime(const StartPacket& p) { return p.dts ? p.dts : p.pts; }

// The stream's usual packet length, for packets that state none or a broken one.
int64_t UsualDuration(const std::vector<StartPacket>& packets, std::size_t stream) {
  std::vector<int64_t> lengths;
  for (const StartPacket& p : packets) {
    if (p.stream == stream && SaneLength(p.duration)) lengths.push_back(p.duration);
  }
  if (lengths.empty()) return 0;
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
  return lengths[lengths.size() / 2];
}

// A run of one stream's timed packets (indices into the packets held), and the span of its times.
struct Run {
  std::vector<std::size_t> members;
  int64_t least = 0, most = 0;
};

std::vector<Run> RunsOf(const std::vector<StartPacket>& packets, std::size_t stream) {
  std::vector<Run> runs;
  std::optional<int64_t> previous;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const std::optional<int64_t> t = packets[i].stream == stream ? KeyTime(packets[i]) : std::nullopt;
    if (!t) continue;
    if (!previous || IsLargeJump(*t - *previous)) runs.push_back({{}, *t, *t});
    Run& run = runs.back();
    run.members.push_back(i);
    run.least = std::min(run.least, *t);
    run.most = std::max(run.most, *t);
    previous = t;
  }
  return runs;
}

// Whether a packet of another stream lies within a jump of `run`, and whether there is any.
struct Company {
  bool others = false;
  bool near = false;
};

Company CompanyOf(const std::vector<StartPacket>& packets, std::size_t stream, const Run& run) {
  Company company;
  for (const StartPacket& p : packets) {
    if (p.stream == stream) continue;
    for (const std::optional<int64_t>& t : {p.dts, p.pts}) {
      if (!t) continue;
      company.others = true;
      if (*t >= run.least - kLargeJump && *t <= run.most + kLargeJump) company.near = true;
    }
  }
  return company;
}

// Mends the runs before the stream's longest one; each is moved to end where the run after it
// (mended first) begins. Gives the earliest time replaced.
std::optional<int64_t> MendStreamStart(std::vector<StartPacket>& packets, std::size_t stream, InputClock clock) {
  const std::vector<Run> runs = RunsOf(packets, stream);
  std::size_t longest = 0;
  for (std::size_t r = 1; r < runs.size(); ++r) {
    if (runs[r].members.size() > runs[longest].members.size()) longest = r;
  }
  std::optional<int64_t> replaced;
  int64_t nextFirst = longest < runs.size() ? runs[longest].least : 0;
  const int64_t usual = UsualDuration(packets, stream);
  for (std::size_t r = longest; r-- > 0;) {
    const Run& run = runs[r];
    if (clock != InputClock::MayJump && run.least <= runs[longest].least) {
      // Stored times that go forward are meant, unless the run stands apart from every other
      // stream of the recording.
      const Company company = CompanyOf(packets, stream, run);
      if (!company.others || company.near) break;
    }
    // Moved as a whole, its packets keep their order and distances; the last one's length
    // brings it to the run after it, unless that length holds the jump itself.
    std::size_t lastMember = run.members.front();
    for (std::size_t i : run.members) {
      if (*KeyTime(packets[i]) >= *KeyTime(packets[lastMember])) lastMember = i;
    }
    const int64_t lastLength = SaneLength(packets[lastMember].duration) ? packets[lastMember].duration : usual;
    const int64_t shift = nextFirst - lastLength - run.most;
    for (std::size_t i : run.members) {
      StartPacket& p = packets[i];
      const std::optional<int64_t> was = p.pts ? p.pts : p.dts;
      if (was && (!replaced || *was < *replaced)) replaced = was;
      // A time far from the run's (a presentation time the demuxer kept right) stays.
      for (std::optional<int64_t>* t : {&p.dts, &p.pts}) {
        if (*t && **t >= run.least - kLargeJump && **t <= run.most + kLargeJump) **t += shift;
      }
    }
    nextFirst = run.least + shift;
  }
  return replaced;
}

}  // namespace

InputClock ClockOfFormat(std::string_view name, bool timesMayJump) {
  // FFmpeg's plain FLV demuxer does not flag it, though a recorded live stream starts its clock
  // again where the stream was reconnected, as its live FLV demuxer says.
  if (name == "flv") return InputClock::MayJump;
  // Ogg is flagged for its chained links; within a link its pages state where they are.
  if (name == "ogg") return InputClock::RestartsOnly;
  return timesMayJump ? InputClock::MayJump : InputClock::Stored;
}

StartJudgement MendStartTimes(std::vector<StartPacket>& packets, InputClock clock) {
  StartJudgement judged;
  std::size_t streams = 0;
  for (StartPacket& p : packets) {
    if (clock == InputClock::MayJump && p.dts && p.pts && IsLargeJump(*p.pts - *p.dts)) {
      if (!judged.brokenTime || *p.pts < *judged.brokenTime) judged.brokenTime = p.pts;
      p.pts.reset();
    }
    streams = std::max(streams, p.stream + 1);
  }
  for (std::size_t stream = 0; stream < streams; ++stream) {
    const std::optional<int64_t> replaced = MendStreamStart(packets, stream, clock);
    if (replaced && (!judged.brokenTime || *replaced < *judged.brokenTime)) judged.brokenTime = replaced;
  }
  for (const StartPacket& p : packets) {
    const std::optional<int64_t> t = p.pts ? p.pts : p.dts;
    if (t && (!judged.start || *t < *judged.start)) {
      judged.start = t;
      judged.startStream = p.stream;
    }
  }
  return judged;
}

TimestampContinuity::TimestampContinuity(InputClock clock, std::vector<int64_t> statedEnds, std::vector<bool> converted)
    : clock_(clock), streams_(statedEnds.size()) {
  for (std::size_t i = 0; i < statedEnds.size(); ++i) {
    streams_[i].statedEnd = std::max<int64_t>(statedEnds[i], 0);
    streams_[i].converted = converted.empty() || (i < converted.size() && converted[i]);
  }
}

bool TimestampContinuity::TimesMended(std::size_t stream) const {
  return stream < streams_.size() && streams_[stream].mended;
}

bool TimestampContinuity::Stray(const StreamTimes& times, int64_t due, int64_t t) {
  // Without a stated length a far time cannot be told from a jump the file really makes.
  if (!times.seen || times.statedEnd <= 0 || !IsLargeJump(t - due)) return false;
  return t < -kLargeJump || t > times.statedEnd + kLargeJump;
}

bool TimestampContinuity::LeavesTheOthers(std::size_t stream, int64_t t) const {
  bool others = false;
  int64_t end = 0;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const StreamTimes& other = streams_[i];
    if (i == stream || !other.converted) continue;
    // A stream neither read yet nor stating its length may still come.
    if (!other.seen && other.statedEnd <= 0) return false;
    const int64_t otherEnd = std::max(other.statedEnd, other.seen ? other.next : 0);
    end = others ? std::max(end, otherEnd) : otherEnd;
    others = true;
  }
  return others && t > end + kLargeJump;
}

void TimestampContinuity::Note(StreamTimes& times, int64_t dts, int64_t duration) {
  times.seen = true;
  times.last = dts;
  times.lengthUnknown = !SaneLength(duration);
  if (!times.lengthUnknown) times.usual = duration;
  times.next = dts + (times.lengthUnknown ? times.usual : duration);
  anySeen_ = true;
  fileLast_ = dts;
}

TimestampContinuity::Verdict TimestampContinuity::Judge(std::size_t stream, std::optional<int64_t> dts,
                                                        std::optional<int64_t> pts, int64_t duration) {
  Verdict verdict;
  if (stream >= streams_.size()) return verdict;
  StreamTimes& times = streams_[stream];
  if (pts) *pts += times.shift;
  if (!dts) {
    verdict.streamShift = times.shift;
    const bool ahead = pts && clock_ != InputClock::MayJump && times.seen && *pts > times.next + kLargeJump &&
                       LeavesTheOthers(stream, *pts);
    verdict.dropPts = pts && (Stray(times, times.next, *pts) || ahead);
    times.mended = times.mended || verdict.dropPts;
    return verdict;
  }
  verdict = clock_ == InputClock::MayJump ? JudgeJumping(times, *dts, pts, duration)
                                          : JudgeStored(stream, times, *dts + times.shift, pts, duration);
  times.mended = times.mended || verdict.correction != 0 || verdict.jumpTakenOut || verdict.dropDts || verdict.dropPts;
  return verdict;
}

TimestampContinuity::Verdict TimestampContinuity::JudgeJumping(StreamTimes& times, int64_t dts,
                                                               std::optional<int64_t> pts, int64_t duration) {
  Verdict verdict;
  if (times.seen) {
    const int64_t delta = dts - times.next;
    if (IsLargeJump(delta) || dts + kBackwardSlack < times.last) {
      // A jump that takes the last one back, to where the stream is due or a little after, ends
      // a broken time (one packet, and those the demuxer timed from it): the times after it
      // are right as they are. Following on instead would carry the demuxer's guesses on.
      const int64_t undone = dts - lastCorrection_;
      const bool takesBack = lastCorrection_ != 0 && !IsLargeJump(undone - times.next) &&
                             undone + kBackwardSlack >= times.next;
      verdict.correction = takesBack ? -lastCorrection_ : -delta;
    }
  } else if (anySeen_) {
    // A stream's first packet is held against the others: it may not start far from them.
    const int64_t delta = dts - fileLast_;
    if (IsLargeJump(delta)) verdict.correction = -delta;
  }
  verdict.jumpTakenOut = verdict.correction != 0;
  if (verdict.jumpTakenOut) lastCorrection_ = verdict.correction == -lastCorrection_ ? 0 : verdict.correction;
  const int64_t corrected = dts + verdict.correction;
  verdict.dropPts = pts && IsLargeJump(*pts + verdict.correction - corrected);
  Note(times, corrected, duration);
  return verdict;
}

// `dts` and `pts` with the stream's own shift. A jump back within the stated length is left
// alone: a slideshow's reordered pictures lie seconds apart, and where FFmpeg makes decoding
// times up from them (Matroska stores none) they go back by more than a jump.
TimestampContinuity::Verdict TimestampContinuity::JudgeStored(std::size_t stream, StreamTimes& times, int64_t dts,
                                                              std::optional<int64_t> pts, int64_t duration) {
  Verdict verdict;
  // After a packet whose length held a jump, the stream is due a packet's length after it.
  const int64_t due = times.lengthUnknown ? times.last + (SaneLength(duration) ? duration : 0) : times.next;
  int64_t moved = 0;
  if (times.seen) {
    const int64_t delta = dts - due;
    if (clock_ == InputClock::RestartsOnly && (delta < -kLargeJump || dts + kBackwardSlack < times.last)) {
      // A chained link starts its clock again: every stream with it.
      verdict.correction = -delta;
      moved = -delta;
    } else if (times.shift != 0 && delta < -kLargeJump && !IsLargeJump(dts - times.shift - due)) {
      // What was taken out was one broken time: the stream is back on its own times.
      moved = -times.shift;
      times.shift = 0;
    } else if (Stray(times, due, dts)) {
      verdict.dropDts = true;
      verdict.dropPts = pts && Stray(times, due, *pts);
      verdict.streamShift = times.shift;
      return verdict;
    } else if (delta > kLargeJump && LeavesTheOthers(stream, dts)) {
      times.shift -= delta;
      moved = -delta;
    }
  }
  verdict.jumpTakenOut = moved != 0;
  verdict.streamShift = times.shift;
  if (pts) {
    const int64_t p = *pts + moved;
    verdict.dropPts =
        Stray(times, due, p) || (p > due + kLargeJump && IsLargeJump(p - (dts + moved)) && LeavesTheOthers(stream, p));
  }
  Note(times, dts + moved, duration);
  return verdict;
}

}  // namespace engine
