// The preview player's owner-thread side: starting and ending a file's session, pause, resume,
// seek and mute, and the notifications the player thread posts back. The player thread's side
// is PlayerSessionOpen.cpp (opening) and PlayerLoop (playing).
#include "engine/player/FFPlayer.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "engine/common/AVLibrary.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/PlayerPicture.h"
#include "engine/player/PlayerSession.h"

namespace engine {

TFFPlayer::TFFPlayer(Dispatcher dispatcher) : dispatcher_(std::move(dispatcher)), link_(this, &sessionNumber_) {}

TFFPlayer::~TFFPlayer() {
  OnState = nullptr;  // a window being destroyed is not told
  Stop();
  link_.Detach();
}

bool TFFPlayer::LoadAVLib(const std::string&) {
  std::string error;
  avLibLoaded_ = CheckAVLibraries(error);
  if (!avLibLoaded_) LastErrMsg = error;
  return avLibLoaded_;
}

void TFFPlayer::RunSession(TFFPlayer* player, std::shared_ptr<PlayerSession> session, Dispatcher dispatcher,
                           OwnerLink<TFFPlayer> link) {
  PlayerSession& s = *session;
  std::string error;
  bool ok = false;
  try {
    ok = OpenSessionInput(s, error);
  } catch (const std::exception& e) {
    error = PlayerFailureText(s.fileName, e.what());
  } catch (...) {
    error = PlayerFailureText(s.fileName, "unknown failure");
  }
  {
    std::unique_lock lock(s.mutex);
    s.openState = ok ? OpenState::Opened : OpenState::Failed;
    s.openError = error;
    // A session stopped while it opened has been let go, and its player may be gone with the
    // dispatcher's window: only a session still wanted tells its owner, and it tells it under the
    // lock, which the stop takes first.
    if (s.stop) return;
    link.PostCurrent(dispatcher, s.number, [](TFFPlayer& owner) { owner.TakeOpenedFile(); });
    if (!ok) return;
    s.changed.wait(lock, [&] { return s.go || s.stop; });
    if (s.stop) return;
  }
  // From here the owner holds the session and joins this thread before it goes.
  const int number = s.number;
  std::string failure;
  try {
    PlayerLoop loop(
        s, [player, number](int64_t pts) { player->PostPosition(number, pts); },
        [player, number](TPlayState state) { player->PostState(number, state); },
        [player](std::shared_ptr<const ShownPicture> picture) {
          player->SetPicture(std::move(picture));
          player->PostPicture();
        },
        player->mute_);
    loop.Run();
  } catch (const std::bad_alloc&) {
    failure = PlayerFailureText(s.fileName, "out of memory");
  } catch (const std::exception& e) {
    failure = PlayerFailureText(s.fileName, e.what());
  } catch (...) {
    failure = PlayerFailureText(s.fileName, "unknown failure");
  }
  {
    // Whoever waits for this thread to do something learns that it never will.
    std::lock_guard lock(s.mutex);
    s.ended = true;
    s.changed.notify_all();
  }
  if (!failure.empty()) player->PostFailure(number, std::move(failure));
}

bool TFFPlayer::Open(const std::string& fileName, bool paused) {
  Stop();
  auto s = std::make_shared<PlayerSession>();
  s->number = ++sessionNumber_;
  s->fileName = fileName;
  s->paused = paused;
  PlayerSession* raw = s.get();
  s->interrupted = [raw] { return raw->stopFlag.load(); };
  try {
    s->thread = std::thread(&TFFPlayer::RunSession, this, s, dispatcher_, link_);
  } catch (const std::system_error& e) {
    LastErrMsg = PlayerFailureText(fileName, e.what());
    return false;
  }
  session_ = std::move(s);
  opened_ = false;
  return true;
}

void TFFPlayer::TakeOpenedFile() {
  if (!session_ || opened_) return;
  PlayerSession& s = *session_;
  bool ok = false;
  bool paused = false;
  {
    std::lock_guard lock(s.mutex);
    ok = s.openState == OpenState::Opened;
    paused = s.paused;
    if (!ok) LastErrMsg = s.openError;
  }
  if (!ok) {
    // The thread ends right after telling: nothing is left to wait for.
    s.thread.detach();
    session_.reset();
    ++sessionNumber_;
    return;
  }
  duration_ = s.duration;
  SetPicture(nullptr);
  int width = s.video ? s.video->width : 0;
  int height = s.video ? s.video->height : 0;
  if (s.rotation == 90 || s.rotation == 270) std::swap(width, height);
  int screenWidth = width;
  int screenHeight = height;
  const int number = s.number;
  if (OnFileOpen) {
    const auto handler = OnFileOpen;
    handler(s.duration, width, height, screenWidth, screenHeight);
    // The handler may have stopped it or opened another file.
    if (!session_ || session_->number != number) return;
  }
  opened_ = true;
  {
    std::lock_guard lock(s.mutex);
    s.screenWidth = screenWidth;
    s.screenHeight = screenHeight;
    s.go = true;
    s.changed.notify_all();
  }
  if (!paused) PostState(number, TPlayState::psPlay);
}

void TFFPlayer::Stop() {
  if (!session_) return;
  const bool wasOpen = opened_;
  {
    std::lock_guard lock(session_->mutex);
    session_->stop = true;
    session_->stopFlag.store(true);
    session_->changed.notify_all();
  }
  if (wasOpen) {
    if (session_->thread.joinable()) session_->thread.join();
  } else if (session_->thread.joinable()) {
    // Still opening, perhaps on a share that takes its time: the thread is let go and ends by
    // itself when the open returns, telling no one.
    session_->thread.detach();
  }
  session_.reset();
  opened_ = false;
  ++sessionNumber_;  // whatever the stopped file still had queued is dropped
  SetPicture(nullptr);
  if (wasOpen && OnState) {
    const auto handler = OnState;
    handler(TPlayState::psStop);
  }
}

void TFFPlayer::Pause() {
  if (!session_) return;
  {
    std::lock_guard lock(session_->mutex);
    if (session_->paused) return;
    session_->clock.Freeze();
    session_->paused = true;
    session_->changed.notify_all();
  }
  PostState(session_->number, TPlayState::psPause);
}

void TFFPlayer::Resume() {
  if (!session_) return;
  {
    std::lock_guard lock(session_->mutex);
    if (!session_->paused) return;
    session_->clock.Restart();
    session_->paused = false;
    ++session_->resumes;
    session_->changed.notify_all();
  }
  PostState(session_->number, TPlayState::psResume);
}

bool TFFPlayer::Paused() const {
  if (!session_) return false;
  std::lock_guard lock(session_->mutex);
  return session_->paused;
}

void TFFPlayer::Seek(int64_t pts, int /*flags*/, bool waitForSeekEnd) {
  if (!IsOpen()) return;
  PlayerSession& s = *session_;
  const int64_t target = std::clamp<int64_t>(pts, 0, std::max<int64_t>(s.duration, 0));
  std::unique_lock lock(s.mutex);
  s.seekPending = true;
  s.seekTarget = target;
  // The clock waits at the target until the frame there is shown.
  s.clock.Hold(target);
  const uint64_t request = ++s.seeksRequested;
  s.changed.notify_all();
  if (waitForSeekEnd) s.changed.wait(lock, [&] { return s.seeksServed >= request || s.ended; });
}

void TFFPlayer::SetMute(bool mute) {
  mute_.store(mute);
  if (!session_) return;
  std::lock_guard lock(session_->mutex);
  session_->changed.notify_all();
}

// The picture replaced goes after the lock is let go: where it was the last holder, its decoded
// frame goes back to the decoder's buffer pool, which takes FFmpeg's pool lock.
void TFFPlayer::SetPicture(std::shared_ptr<const ShownPicture> picture) {
  {
    std::lock_guard lock(frameMutex_);
    picture_.swap(picture);
  }
}

std::shared_ptr<const ShownPicture> TFFPlayer::Picture() const {
  std::lock_guard lock(frameMutex_);
  return picture_;
}

// Converted outside the lock: the player thread goes on publishing while a large picture converts.
TFrameRGB TFFPlayer::CurrentFrame() const {
  const std::shared_ptr<const ShownPicture> picture = Picture();
  return picture ? FullSizePicture(*picture) : TFrameRGB{};
}

TFrameRGB TFFPlayer::ScreenPicture() const {
  const std::shared_ptr<const ShownPicture> picture = Picture();
  return picture ? picture->screen : TFrameRGB{};
}

bool TFFPlayer::SoundOutputOpen() const { return session_ && session_->soundOpen.load(); }

void TFFPlayer::PostPosition(int session, int64_t pts) {
  link_.PostCurrent(dispatcher_, session, [pts](TFFPlayer& player) { CallHandler(player.OnPosition, pts); });
}

void TFFPlayer::PostState(int session, TPlayState state) {
  link_.PostCurrent(dispatcher_, session, [state](TFFPlayer& player) { CallHandler(player.OnState, state); });
}

// Delivered also for an ended session: the handler only repaints from CurrentFrame, and a newer
// session's picture may have been held back behind this one.
void TFFPlayer::PostPicture() {
  if (!dispatcher_ || picturePending_.exchange(true)) return;
  link_.Post(dispatcher_, [](TFFPlayer& player) {
    player.picturePending_.store(false);
    CallHandler(player.OnPicture);
  });
}

void TFFPlayer::PostFailure(int session, std::string message) {
  link_.PostCurrent(dispatcher_, session, [message = std::move(message)](TFFPlayer& player) {
    player.LastErrMsg = message;
    player.Stop();
  });
}

}  // namespace engine
