#pragma once
// The preview player's clock: where playback is, in microseconds from the file's start.
//
// Threads: a plain value kept inside the player's session and guarded by the session's mutex;
// the owner thread moves it on pause, resume and seek, the player thread on each shown picture
// and whenever the sound device reports what it has played.
#include <chrono>
#include <cstdint>

namespace engine {

class PlaybackClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Where playback is now. It stands still while paused, and while held: from a seek (or the
  // opening) until the first picture after it is shown.
  int64_t Position(bool paused) const {
    if (paused || held_) return base_;
    return base_ + std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  }
  bool Held() const { return held_; }

  // Stands still at `position` until Release.
  void Hold(int64_t position) {
    base_ = position;
    held_ = true;
  }
  // Runs on from `position`, counted from now.
  void Release(int64_t position) {
    held_ = false;
    Set(position);
  }
  // Follows the sound device: it says what has been heard, which is where playback is.
  void Set(int64_t position) {
    base_ = position;
    start_ = Clock::now();
  }
  // Stands still where it is, as playback pauses; Restart runs it on from there.
  void Freeze() { base_ = Position(false); }
  void Restart() { start_ = Clock::now(); }

 private:
  bool held_ = true;
  int64_t base_ = 0;
  Clock::time_point start_ = Clock::now();
};

}  // namespace engine
