#pragma once
// Keeping an input's times continuous where its format lets them jump, leaving out times that
// are plainly broken, and keeping every real pause whole.
//
// MPEG transport and program streams joined from pieces (camcorder clips, DVD titles,
// recordings) start their clock again in the middle, a broadcast recording may skip ahead by
// hours, and an FLV recording of a live stream starts its clock again where the stream was
// reconnected. In such formats a jump is taken out of the times that follow, as the ffmpeg
// tool does, so that the pieces play one after the other instead of failing at the output or
// filling the gap with repeated pictures.
//
// Formats that store a time for each packet (Matroska, MP4, Ogg's pages) mean what they store:
// a screen recording still for half a minute, a title held, a gap between recorded clips, a
// voice recording's silence without packets are real pauses, kept whole. Only an Ogg file of
// chained links starts its clock again, where a link begins. A stored time is broken when it
// cannot be meant: a stream's times going back by more than a jump; a time far from where the
// stream is due and beyond the length the stream states; a stream that jumps ahead past the
// end of every stream it is converted with, leaving the recording behind (a damaged sample
// whose length holds the jump, an MP4's or a Matroska file's last pictures stamped hours on).
// A broken stored time is dropped (the decoder goes by the packet's other time or the
// stream's rhythm), or, where the stream's later times all share the jump, the stream's own
// times are moved to follow on.
//
// A damaged recording may also start with such a time: its first packet, or the few packets
// whose times the demuxer made up from it, far from all the stream's packets after them. The
// input's start is judged from the packets that follow (MendStartTimes), not from the first
// one, so that the stream's true timeline is not taken for a jump.
// Converting thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

// How far an input's clock can be trusted.
enum class InputClock {
  MayJump,       // restarts or skips either way (MPEG-TS, MPEG-PS, FLV)
  RestartsOnly,  // stored, but starts again where a chained link begins (Ogg)
  Stored,        // a time stored for each packet, meant as stored (Matroska, MP4, AVI, ...)
};

// `name`: the demuxer's name; `timesMayJump`: FFmpeg flags its times as discontinuous
// (AVFMT_TS_DISCONT).
InputClock ClockOfFormat(std::string_view name, bool timesMayJump);

// A packet read at the input's start and held back until the start is judged: its stream, its
// times in microseconds on the input's own timeline (nothing when it has none), its length.
struct StartPacket {
  std::size_t stream = 0;
  std::optional<int64_t> dts;
  std::optional<int64_t> pts;
  int64_t duration = 0;
};

struct StartJudgement {
  std::optional<int64_t> start;       // the earliest time left (presentation, else decoding); nothing without any
  std::size_t startStream = 0;        // the stream whose packet holds it
  std::optional<int64_t> brokenTime;  // the earliest time the mend replaced; nothing when none was
};

// Mends the start of each stream among `packets` (in reading order; the streams converted
// only). A stream's packets fall in runs whose times lie within a large jump of each other.
// Where the clock may jump, the runs before the stream's longest one are broken times (a lone
// damaged packet, or the ones the demuxer timed from it). Where times are stored, such a run is
// broken only when its times lie after the longest run's (they go back), or when it stands
// alone: no other stream's packet lies within a jump of it, while other streams have packets.
// A broken run is moved as a whole to end where the run after it begins, by the length of its
// last packet (the stream's usual length where that holds the jump itself). A presentation
// time far from its own decoding time is left out where the clock may jump.
StartJudgement MendStartTimes(std::vector<StartPacket>& packets, InputClock clock);

class TimestampContinuity {
 public:
  // A jump back of more than this, or any jump of more than kLargeJump, is a discontinuity.
  static constexpr int64_t kBackwardSlack = 100000;  // microseconds
  static constexpr int64_t kLargeJump = 10000000;    // microseconds

  // `statedEnds`: per input stream, where it says it ends in microseconds from the input's
  // start; 0 when it says nothing. `converted`: per input stream, whether it is converted;
  // empty when all are (a stream beyond it is not).
  TimestampContinuity(InputClock clock, std::vector<int64_t> statedEnds, std::vector<bool> converted = {});

  struct Verdict {
    int64_t correction = 0;     // microseconds to add to the input's times from this packet on; 0 when it follows on
    int64_t streamShift = 0;    // microseconds to add to this stream's times besides: its own jumps taken out
    bool jumpTakenOut = false;  // this packet's jump was taken out: it follows on where its stream was due
    bool dropDts = false;       // the packet's decoding time is broken
    bool dropPts = false;       // its presentation time is broken
  };

  // One packet of a converted stream: its decoding and presentation times in microseconds on
  // the current timeline, before the stream's own shift (nothing when it has none), and its length.
  Verdict Judge(std::size_t stream, std::optional<int64_t> dts, std::optional<int64_t> pts, int64_t duration);

  // Whether a broken or jumping time of `stream` was taken out or dropped: what it states of
  // its length no longer holds.
  bool TimesMended(std::size_t stream) const;

 private:
  struct StreamTimes {
    bool seen = false;
    bool converted = true;
    bool mended = false;
    int64_t last = 0;            // decoding time of the stream's latest packet
    int64_t next = 0;            // where that packet ends, where the next one is due
    bool lengthUnknown = false;  // the latest packet's length was no length (a jump held in it)
    int64_t usual = 0;           // the latest length that was one
    int64_t statedEnd = 0;
    int64_t shift = 0;  // the stream's own jumps taken out
  };
  // Far from where the stream is due and far outside its stated length.
  static bool Stray(const StreamTimes& times, int64_t due, int64_t t);
  // `t` lies a jump past the end of every other converted stream, as they state it or as far as
  // they were read.
  bool LeavesTheOthers(std::size_t stream, int64_t t) const;
  void Note(StreamTimes& times, int64_t dts, int64_t duration);
  Verdict JudgeJumping(StreamTimes& times, int64_t dts, std::optional<int64_t> pts, int64_t duration);
  Verdict JudgeStored(std::size_t stream, StreamTimes& times, int64_t dts, std::optional<int64_t> pts,
                      int64_t duration);

  InputClock clock_;
  std::vector<StreamTimes> streams_;
  bool anySeen_ = false;
  int64_t fileLast_ = 0;        // decoding time of the latest packet of any converted stream
  int64_t lastCorrection_ = 0;  // where the clock may jump: the latest correction not taken back
};

}  // namespace engine
