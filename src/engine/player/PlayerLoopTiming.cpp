// The preview player's timing: waiting until a picture or a stretch of sound is due by the
// clock, which the sound sets while it flows, and telling the sound device of pauses. Player thread.
#include "engine/player/PlayerLoop.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {

using Micros = std::chrono::microseconds;

// How often a waiting picture looks at the sound's clock again.
constexpr int64_t kClockPoll = 5'000;

}  // namespace

// Waits until `pts` - `lead` is due by the clock, feeding the sound meanwhile when asked. The
// sound device is told of pauses and asked what it plays with the session's mutex let go, and
// the session is looked at again after that. Without a picture, the position is posted as the
// sound is heard.
PlayerLoop::Wait PlayerLoop::WaitUntil(int64_t pts, int64_t lead, int64_t* lateness, bool feedSound, bool* waited) {
  if (waited) *waited = false;
  std::unique_lock lock(s_.mutex);
  std::optional<int64_t> toPost;
  for (;;) {
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    const bool quiet = s_.paused || s_.clock.Held();
    lock.unlock();
    if (toPost) MaybePostPosition(*toPost, false);
    const std::optional<int64_t> heard = Listen(quiet);
    const bool feed = feedSound && SoundWanted();
    lock.lock();
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    if (s_.paused) {
      if (quiet) s_.changed.wait(lock);  // paused already when the device was told: sleep until a change
      continue;
    }
    // The sound says where playback is while it flows.
    if (heard && !s_.clock.Held()) s_.clock.Set(*heard);
    const int64_t position = s_.PositionLocked();
    if (!s_.video) toPost = position;
    const int64_t remaining = pts - lead - position;
    if (remaining <= 0) {
      if (lateness) *lateness = -remaining;
      return Wait::Due;
    }
    if (waited) *waited = true;
    if (feed) {
      lock.unlock();
      FeedSound();
      lock.lock();
      if (interrupted_) return Wait::Interrupted;
      continue;
    }
    s_.changed.wait_for(lock, Micros(std::min(remaining, kClockPoll)));
  }
}

// Nothing to do until the picture's decoder gives out a picture or time passes: the sound is
// listened to meanwhile. Paused, the loop sleeps until something changes, unless it waits for
// the first picture after a landing, which is shown also while paused.
void PlayerLoop::Idle() {
  std::unique_lock lock(s_.mutex);
  if (s_.stop || s_.seekPending) return;
  const bool quiet = s_.paused || s_.clock.Held();
  lock.unlock();
  const std::optional<int64_t> heard = Listen(quiet);
  lock.lock();
  if (s_.stop || s_.seekPending) return;
  if (s_.paused && !awaitingFirstFrame_) {
    if (quiet) s_.changed.wait(lock);  // paused already when the device was told
    return;
  }
  if (heard && !s_.paused && !s_.clock.Held()) s_.clock.Set(*heard);
  s_.changed.wait_for(lock, Micros(kClockPoll));
}

// With a sound device the sound paces itself: it waits only while its lead is queued.
PlayerLoop::Wait PlayerLoop::WaitForSoundRoom() {
  std::unique_lock lock(s_.mutex);
  for (;;) {
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    const bool paused = s_.paused;
    const bool quiet = paused || s_.clock.Held();
    lock.unlock();
    const std::optional<int64_t> heard = Listen(quiet);
    const bool room = sound_.QueuedMicros() < kSoundLead;
    lock.lock();
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    if (s_.paused) {
      if (paused) s_.changed.wait(lock);  // paused already when the device was told: sleep until a change
      continue;
    }
    if (heard && !s_.clock.Held()) s_.clock.Set(*heard);
    if (room) return Wait::Due;
    s_.changed.wait_for(lock, Micros(kClockPoll));
  }
}

// Until the sound starting at `pts` may be queued: the device opens with the first sound once
// playback runs (a preview held paused never opens it). Beside a picture, sound without a
// device is only counted; sound alone is then played by the clock.
PlayerLoop::Wait PlayerLoop::WaitForSoundTurn(int64_t pts) {
  if (sound_.IsOpen() || !soundFailed_) return WaitForSoundRoom();
  if (s_.video) return Wait::Due;
  return WaitUntil(pts, 0);
}

// Player thread, without the session's mutex: SDL takes the device's own lock. After opening and
// after each landing the device starts once its lead is queued, or once no more sound can be had
// for now: started on the little read before the first picture, it would run dry on a busy
// machine before the lead is read.
void PlayerLoop::SyncSound(bool quiet) {
  if (!soundStarted_ && sound_.IsOpen() && !awaitingFirstFrame_ && !SoundWanted()) soundStarted_ = true;
  sound_.SetPaused(quiet || !soundStarted_);
  sound_.SetMuted(mute_.load());
}

// Tells the device whether to play, and asks which moment of the file it plays now.
std::optional<int64_t> PlayerLoop::Listen(bool quiet) {
  SyncSound(quiet);
  return quiet ? std::nullopt : sound_.Clock();
}

}  // namespace engine
