#pragma once
// Keeping an input's times continuous where its format lets them jump: MPEG transport and
// program streams joined from pieces (camcorder clips, DVD titles, recordings) start their clock
// again in the middle, and a broadcast recording may skip ahead by hours. Such a jump is taken
// out of the times that follow, as the ffmpeg tool does, so that the pieces play one after the
// other instead of failing at the output or filling the gap with repeated pictures.
// Converting thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class TimestampContinuity {
 public:
  // A jump back of more than this, or any jump of more than kLargeJump, is a discontinuity.
  static constexpr int64_t kBackwardSlack = 100000;  // microseconds
  static constexpr int64_t kLargeJump = 10000000;    // microseconds

  // `formatMayJump`: the input format's times may be discontinuous (AVFMT_TS_DISCONT); for
  // other formats nothing is ever corrected.
  TimestampContinuity(bool formatMayJump, std::size_t streams);

  // One packet of a converted stream: its decoding time and its length in microseconds on the
  // current timeline (`hasDts` false when the packet has no decoding time). Returns the
  // microseconds to add to the input's times from this packet on; 0 when its time follows on.
  int64_t Correction(std::size_t stream, bool hasDts, int64_t dts, int64_t duration);

 private:
  struct StreamTimes {
    bool seen = false;
    int64_t last = 0;  // decoding time of the stream's latest packet
    int64_t next = 0;  // where that packet ends, where the next one is due
  };
  bool formatMayJump_;
  std::vector<StreamTimes> streams_;
  bool anySeen_ = false;
  int64_t fileLast_ = 0;  // decoding time of the latest packet of any converted stream
};

}  // namespace engine
