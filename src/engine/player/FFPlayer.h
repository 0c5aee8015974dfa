#pragma once
// The preview player: opens one file at a time, held paused on its first frame or playing, with
// pause, resume, stop, seek and mute. The latest picture is kept as decoded, with an RGB copy at
// the size of the screen the application paints it on (the size its OnFileOpen handler gives);
// an RGB copy at the frame's own size is made only on request. The sound goes to SDL2's audio
// output, opened on first use (without an audio device the picture plays without sound).
//
// Threads: every member function and handler member is for the owner thread (the thread the
// dispatcher runs notifications on). One player thread per file opens it, reads, decodes the
// sound, keeps time and feeds the sound first; the picture is decoded on a thread of its own, so
// that a picture slow to decode never holds the sound. Neither waits for the owner thread; they
// only post notifications.
// The owner never waits for an open: Open returns at once and the opened file is reported
// later, so a file on a slow share, a stalled mount, never holds the owner. Time follows the
// sound while there is sound. Notifications carry the session they belong to (each Open and
// each Stop starts a new one) and are dropped on delivery when their session has ended, their
// handler is empty or the player is gone.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/common/Dispatcher.h"
#include "engine/common/OwnerLink.h"
#include "engine/media/FrameRGB.h"

namespace engine {

struct PlayerSession;
struct ShownPicture;

enum class TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

// Seek flags. The player always shows the first frame at or after the target.
enum TSeekFlag : int { sfBackward = 1, sfByte = 2, sfAny = 4, sfFrame = 8 };

class TFFPlayer {
 public:
  // Raised from the dispatcher once the file Open asked for is open: the duration in
  // microseconds (0 when unknown) and the upright frame size (0 x 0 without video); the handler
  // may set the size of the screen the picture is painted on (ScreenPicture fits into it; 0 or
  // less: no limit).
  using FileOpenHandler =
      std::function<void(int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight)>;
  using PositionHandler = std::function<void(int64_t pts)>;
  using StateHandler = std::function<void(TPlayState state)>;
  using PictureHandler = std::function<void()>;

  explicit TFFPlayer(Dispatcher dispatcher);
  // Stops the open file and waits for its thread; queued notifications are dropped.
  ~TFFPlayer();
  TFFPlayer(const TFFPlayer&) = delete;
  TFFPlayer& operator=(const TFFPlayer&) = delete;

  FileOpenHandler OnFileOpen;
  // The position in microseconds from the file's start: after opening, after each seek and
  // about ten times a second while playing.
  PositionHandler OnPosition;
  // psPlay (opened playing), psPause, psResume, psEnd from the dispatcher; psStop directly from
  // inside Stop, before it returns. The end is reported once: when the file ends again before a
  // picture was shown (a rewind that failed), the player holds its last picture, paused.
  StateHandler OnState;
  // The picture in ScreenPicture and CurrentFrame has changed. At most one is queued at a time.
  PictureHandler OnPicture;

  bool AVLibLoaded() const { return avLibLoaded_; }
  // The libraries are linked in; this checks that they are the ones the player was built for.
  bool LoadAVLib(const std::string& path);

  // Stops what was open (or was still opening), then starts opening `fileName` (a regular local
  // file only), held on its first frame with `paused`, and returns at once: false only when no
  // thread could be started. Once the file is open, OnFileOpen is raised and the first picture
  // follows. When it cannot be opened or has neither picture nor sound, nothing is raised:
  // LastErrMsg says why and the player is left with nothing open. A failure while playing
  // (memory running out, say) ends playback as Stop does, with the reason in LastErrMsg.
  bool Open(const std::string& fileName, bool paused);
  // Ends playback, closes the file and waits for the player thread; a file still opening is let
  // go without waiting and never reported. Raises psStop when a file was open.
  void Stop();
  void Pause();
  void Resume();
  // Continues from `pts` microseconds, limited to 0..duration, showing the first frame at or
  // after it (the file's first frame for 0); with waitForSeekEnd it returns once that frame is
  // shown (or the end was reached, or the player's thread ended after a failure). Nothing while
  // the file is still opening.
  void Seek(int64_t pts, int flags, bool waitForSeekEnd);

  void SetMute(bool mute);
  bool Mute() const { return mute_.load(); }

  // A file is open, playing or paused.
  bool IsOpen() const { return session_ != nullptr && opened_; }
  // The file Open asked for is still being opened.
  bool Opening() const { return session_ != nullptr && !opened_; }
  bool Paused() const;
  int64_t Duration() const { return duration_; }
  // The latest picture, upright, at the frame's own size, converted on request (a snapshot's
  // copy); 0 x 0 when nothing is open, the file has no video or the picture cannot be converted.
  TFrameRGB CurrentFrame() const;
  // The latest picture, upright, its display shape fitted into the screen size that OnFileOpen
  // gave (never enlarged), square pixels: what the screen paints. 0 x 0 as for CurrentFrame.
  TFrameRGB ScreenPicture() const;
  // The latest picture as decoded, for a snapshot made elsewhere: MakeSnapshotPicture
  // (SnapshotPicture.h) converts it on the thread that writes the snapshot, and it stays valid
  // after the player has moved on or stopped. Empty when nothing is shown.
  std::shared_ptr<const ShownPicture> CurrentPicture() const { return Picture(); }
  // Whether the open file's sound reaches an audio device (false before the first sound frame).
  bool SoundOutputOpen() const;

  std::string LastErrMsg;

 private:
  void PostPosition(int session, int64_t pts);
  void PostState(int session, TPlayState state);
  void PostPicture();
  void PostFailure(int session, std::string message);
  // The player thread. Until the owner says go it may outlive `player` (a stop lets an opening
  // thread go): it reaches the owner only through its own copies of the dispatcher and the link.
  static void RunSession(TFFPlayer* player, std::shared_ptr<PlayerSession> session, Dispatcher dispatcher,
                         OwnerLink<TFFPlayer> link);
  // Delivered when the session's open has ended: plays the opened file, or forgets a failed one.
  void TakeOpenedFile();
  // Any thread.
  void SetPicture(std::shared_ptr<const ShownPicture> picture);
  std::shared_ptr<const ShownPicture> Picture() const;

  Dispatcher dispatcher_;
  OwnerLink<TFFPlayer> link_;
  bool avLibLoaded_ = false;
  int sessionNumber_ = 0;                   // owner thread
  int64_t duration_ = 0;                    // owner thread
  std::shared_ptr<PlayerSession> session_;  // shared with its player thread
  bool opened_ = false;                     // owner thread: session_ is open and told to go
  std::atomic<bool> mute_{false};
  std::atomic<bool> picturePending_{false};

  // Taken alone: nothing else is locked while it is held.
  mutable std::mutex frameMutex_;
  std::shared_ptr<const ShownPicture> picture_;  // guarded by frameMutex_; the picture itself never changes
};

}  // namespace engine
