#pragma once
// How much of the picture's decoding the preview leaves out while the picture cannot keep up
// with the sound. A picture that comes out of the decoder after its time is not shown, and yet
// cost its whole decoding; on a busy machine, or with a picture larger than the machine decodes
// in real time, every picture would come late and none would be shown. So while pictures keep
// coming late, and later and later, the decoder is told to leave out, step by step, the pictures no
// other picture refers to, every B picture, and all but the key frames: the pictures it still
// decodes catch up and come in time. Once pictures have come in time for a second, it takes a
// step back.
//
// Threads: a plain value of the player thread.
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace engine {

class PictureSkip {
 public:
  // A picture at `pts` came out of the decoder before its time (it waited to be shown), or
  // `lateness` microseconds after it (left out when later than a frame's duration). True when
  // the decoder should now leave out more or less: Discard says what.
  bool Came(int64_t pts, bool waited, int64_t lateness, int64_t frameDuration);
  // What the decoder leaves out now (its skip_frame).
  AVDiscard Discard() const;
  // Decodes everything again, as after a seek.
  void Reset();

 private:
  int level_ = 0;
  bool stepped_ = false;
  int64_t steppedAt_ = 0;        // the picture that made the latest step
  int64_t latestSinceStep_ = 0;  // the latest any picture came since
  bool late_ = false;
  int64_t lateSince_ = 0;  // the first picture of the latest run that was left out
  bool inTime_ = false;
  int64_t inTimeSince_ = 0;  // the first picture of the latest run that came in time
};

}  // namespace engine
