#pragma once
// Keeping an input's times continuous where its format lets them jump, and leaving out times
// that are plainly broken.
//
// MPEG transport and program streams joined from pieces (camcorder clips, DVD titles,
// recordings) start their clock again in the middle, and a broadcast recording may skip ahead by
// hours. Such a jump is taken out of the times that follow, as the ffmpeg tool does, so that the
// pieces play one after the other instead of failing at the output or filling the gap with
// repeated pictures.
//
// A damaged file may instead hold one time hours away from its neighbours: a presentation time
// far from the packet's own decoding time (no decoder reorders pictures by seconds), or a time
// far from where its stream is due and far beyond the length the stream states. Such a time is
// dropped, and the decoder goes by the packet's other time or the stream's rhythm; kept, it
// would fill the output with hours of one repeated picture.
// A damaged recording may also start with such a time: its first packet, or the few packets
// whose times the demuxer made up from it, far from all the stream's packets after them. The
// input's start is judged from the packets that follow (MendStartTimes), not from the first
// one, so that the stream's true timeline is not taken for a jump.
// Converting thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

// A packet read at the input's start and held back until the start is judged: its stream, its
// times in microseconds on the input's own timeline (nothing when it has none), its length.
struct StartPacket {
  std::size_t stream = 0;
  std::optional<int64_t> dts;
  std::optional<int64_t> pts;
  int64_t duration = 0;
};

// Mends the start of each stream among `packets` (in reading order). A stream's packets fall in
// runs whose times lie within a large jump of each other; runs before the stream's longest one
// are broken times (a lone damaged packet, or the ones the demuxer timed from it), and are
// given the times that lead up to the longest run's first packet by their lengths. A
// presentation time far from its own decoding time is left out. Gives where the input starts:
// the earliest time left (presentation time, else decoding time); nothing without any.
std::optional<int64_t> MendStartTimes(std::vector<StartPacket>& packets);

class TimestampContinuity {
 public:
  // A jump back of more than this, or any jump of more than kLargeJump, is a discontinuity.
  static constexpr int64_t kBackwardSlack = 100000;  // microseconds
  static constexpr int64_t kLargeJump = 10000000;    // microseconds

  // `formatMayJump`: the input format's times may be discontinuous (AVFMT_TS_DISCONT); for
  // other formats no jump is taken out. `statedEnds`: per input stream, where it says it ends
  // in microseconds from the input's start; 0 when it says nothing.
  TimestampContinuity(bool formatMayJump, std::vector<int64_t> statedEnds);

  struct Verdict {
    int64_t correction = 0;  // microseconds to add to the input's times from this packet on; 0 when it follows on
    bool dropDts = false;    // the packet's decoding time is broken
    bool dropPts = false;    // its presentation time is broken
  };

  // One packet of a converted stream: its decoding and presentation times in microseconds on
  // the current timeline (nothing when it has none) and its length.
  Verdict Judge(std::size_t stream, std::optional<int64_t> dts, std::optional<int64_t> pts, int64_t duration);

 private:
  struct StreamTimes {
    bool seen = false;
    int64_t last = 0;  // decoding time of the stream's latest packet
    int64_t next = 0;  // where that packet ends, where the next one is due
    int64_t statedEnd = 0;
  };
  // Far from where the stream is due and far outside its stated length.
  static bool Stray(const StreamTimes& times, int64_t t);
  void Note(StreamTimes& times, int64_t dts, int64_t duration);

  bool formatMayJump_;
  std::vector<StreamTimes> streams_;
  bool anySeen_ = false;
  int64_t fileLast_ = 0;  // decoding time of the latest packet of any converted stream
};

}  // namespace engine
