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
// Converting thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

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
