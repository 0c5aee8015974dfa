#pragma once
// Fits decoded frames onto an output frame rate. Each frame takes the slot nearest its time on
// the output's grid; of frames that take one slot the last one is shown, and a frame is shown
// until the slot of the next: the choice of FFmpeg's `fps` filter, which keeps the picture
// within half an output frame of the sound at any change of rate. (The ffmpeg tool's own `-r`
// lets pictures lag by more than a frame before it drops one.) Containers of constant rate get
// the repeats; containers that store each frame's time show a frame until the next instead.
// Owned by the thread that encodes the picture.
#include <cstdint>

namespace engine {

class VideoSync {
 public:
  enum class Mode {
    ConstantRate,           // every slot filled, from time 0
    ConstantRateFromFirst,  // every slot filled, from the first frame's slot
    VariableRate,           // each frame once, in the slot it keeps
    VariableRateFromZero,   // the same, but the first frame from time 0 (AVI keeps no start time)
    Passthrough             // every frame at its own time, none dropped
  };

  // What to encode when a frame arrives: `copies` frames at output times firstPts,
  // firstPts + 1, ..., of which the first `previousCopies` repeat the frame that came before
  // and the rest show this one. A frame's own slots are known only once the next frame (or the
  // end) is seen, so in every mode but Passthrough a frame is encoded as the previous one of
  // the next decision, or by Finish.
  struct Decision {
    int64_t firstPts = 0;
    int copies = 0;
    int previousCopies = 0;
  };

  explicit VideoSync(Mode mode) : mode_(mode) {}

  // `slot` is the frame's time in output frame slots (fractional), `duration` its length in
  // slots. A negative `slot` never happens after the input's start offset, but is handled.
  Decision Next(double slot, double duration);

  // The last frame's slots at the end of the stream (all previousCopies).
  Decision Finish();

  int64_t framesOut() const { return framesOut_; }

 private:
  Decision Emit(int64_t first, int64_t count);

  Mode mode_;
  bool held_ = false;     // a frame waits for its slots
  int64_t heldSlot_ = 0;  // the slot it starts in
  int64_t heldEnd_ = 0;   // the slot after it, as its own length gives it
  int64_t nextPts_ = 0;   // the first slot not yet encoded
  int64_t framesOut_ = 0;
};

}  // namespace engine
