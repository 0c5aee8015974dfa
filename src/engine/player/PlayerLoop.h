#pragma once
// The preview player's thread, once its file is open: reads packets, decodes the sound and feeds
// it first, hands the picture's packets to the picture's decoder (PictureDecoder, on a thread of
// its own) and shows the pictures that come back as the sound's clock reaches them, lands seeks,
// and holds at the end. One file per concern: PlayerLoop.cpp (the loop, the frames, the end),
// PlayerLoopSeek.cpp (landing seeks), PlayerLoopTiming.cpp (waiting for the clock),
// PlayerLoopSound.cpp (resampling and queuing the sound), PlayerLoopReadAhead.cpp (reading,
// reading ahead for the sound, catching up with it).
//
// Threads: a PlayerLoop is made, run and destroyed on its session's player thread and touches
// the session's shared members only under the session's mutex. It never waits for the owner
// thread: what the owner should learn goes out through the three callbacks, which post. It calls
// SDL and the callbacks only while it does not hold the session's mutex. From its making on, the
// picture's decoder belongs to its PictureDecoder's thread; the sound's decoder stays its own.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/common/AvHandles.h"
#include "engine/common/SoundFormat.h"
#include "engine/media/RgbConversion.h"
#include "engine/player/FFPlayer.h"
#include "engine/player/PictureDecoder.h"
#include "engine/player/PictureSkip.h"
#include "engine/player/PlayerPicture.h"
#include "engine/player/PlayerSession.h"
#include "engine/player/PlayerSound.h"

namespace engine {

// Everything the player thread owns once the file is open: decoding state, the sound output
// and the converters.
class PlayerLoop {
 public:
  // Throws std::bad_alloc when its frames cannot be made.
  PlayerLoop(PlayerSession& s, std::function<void(int64_t)> position, std::function<void(TPlayState)> state,
             std::function<void(std::shared_ptr<const ShownPicture>)> picture, const std::atomic<bool>& mute);

  // Plays until the session is stopped. Throws std::bad_alloc when memory runs out.
  void Run();

 private:
  enum class Wait { Due, Interrupted };
  // Sound is decoded and queued this far ahead of the moment heard, in microseconds, before
  // anything else is done. On a machine busy with fifty threads on eight cores this thread waits
  // a tenth of a second for its turn after a sleep, now and then a whole second, and the sound
  // must outlast that. The device plays what it is given at once and stops at once, so a long
  // lead delays neither a pause nor a seek, and the clock counts only what has been heard.
  static constexpr int64_t kSoundLead = 1'000'000;

  bool TakeCommand();
  void StartSeek(int64_t target);
  bool NextSeekStage();
  bool LandedLate(int64_t pts, int64_t length);
  void DecodeSound(const AVPacket* packet);
  void ReadOne();
  void ReadOut();
  void Idle();
  int ReadPacket(AVPacket* packet);
  bool ReadAheadFull() const;
  void FeedSound();
  bool SoundWanted();
  bool SoundHasEnough();
  void DecodeSoundAhead();
  std::optional<int64_t> PacketTime(const AVPacket* packet) const;
  void LeavePictureOut();
  bool SkippedPicturePacket(const AVPacket* packet);
  void CatchUpPicture();
  void HandleVideo(const AVFrame* frame);
  void HandleAudio(const AVFrame* frame);
  void QueueSound(const AVFrame* frame, int64_t pts);
  Wait WaitUntil(int64_t pts, int64_t lead, int64_t* lateness = nullptr, bool feedSound = false,
                 bool* waited = nullptr);
  Wait WaitForSoundRoom();
  Wait WaitForSoundTurn(int64_t pts);
  void PlayPendingSound();
  void QueuePendingSound();
  std::shared_ptr<const ShownPicture> Picture(const AVFrame* frame);
  bool ShowLastPictureBeforeTarget();
  void AtEnd();
  void Hold();
  struct StreamTimes {
    bool statesTimes = false;       // some frame had a presentation time of its own
    int64_t next = AV_NOPTS_VALUE;  // where the next frame starts, when known
  };
  std::optional<int64_t> FramePts(const AVFrame* frame, const AVStream* stream, StreamTimes& times,
                                  int64_t length) const;
  void MaybePostPosition(int64_t pts, bool force);
  void PostPlayingPosition();
  void MarkFirstFrameShown(int64_t pts, bool shown);
  void SyncSound(bool quiet);
  std::optional<int64_t> Listen(bool quiet);
  int64_t Position();

  PlayerSession& s_;
  std::function<void(int64_t)> postPosition_;
  std::function<void(TPlayState)> postState_;
  std::function<void(std::shared_ptr<const ShownPicture>)> publish_;
  const std::atomic<bool>& mute_;

  FramePtr audioFrame_{av_frame_alloc()};
  PacketPtr packet_{av_packet_alloc()};
  // Picture packets read ahead while the sound ran short, and sound packets read while the
  // sound had enough; each is taken in the order it was read.
  std::deque<PacketPtr> readAhead_;
  size_t readAheadBytes_ = 0;
  std::deque<PacketPtr> soundAhead_;
  int readAheadEnd_ = 0;         // the read error that ended reading ahead, 0 while none
  bool pictureLate_ = false;     // the latest picture came too late to be shown
  PlaybackClock::Clock::time_point lastShown_{};  // when the latest picture was published
  bool skipToKeyFrame_ = false;  // picture packets are left out up to the next key frame
  bool flushPicture_ = false;    // packets were left out: the decoder starts again
  PictureSkip pictureSkip_;
  std::unique_ptr<PictureDecoder> pictures_;  // with a picture
  RgbConverter rgb_;
  SwrContextPtr swr_;
  SoundFormat swrInput_;  // the sound swr_ was made for
  std::vector<uint8_t> soundBuffer_;
  std::vector<std::pair<FramePtr, int64_t>> pendingSound_;  // sound decoded before the first picture was shown
  PlayerSound sound_;
  bool soundFailed_ = false;
  bool soundStarted_ = false;          // the device was let play since the latest landing
  int64_t soundEnd_ = AV_NOPTS_VALUE;  // where the sound queued since the latest landing ends

  // After opening and after a seek: the first frame at or after `showFrom_` is shown at once.
  bool awaitingFirstFrame_ = true;
  int64_t showFrom_ = INT64_MIN;
  // The latest picture decoded on the way to the target, shown should the picture end before it.
  FramePtr beforeTarget_;
  // The seek under way lands in stages, each further back, until it lands at or before its target.
  int64_t seekTarget_ = 0;
  int seekStage_ = 0;
  bool triedStartByTime_ = false;
  bool triedStartByBytes_ = false;
  bool landingChecked_ = true;  // the first frame after the latest landing was looked at
  bool seekFailed_ = false;
  int64_t firstPts_ = 0;      // the file's first frame, once opening showed it
  bool endReported_ = false;  // no picture shown since the end was reported

  bool eof_ = false;
  bool inputEnded_ = false;   // every packet has been read and handed on
  bool interrupted_ = false;  // a stop or a seek broke off the frame at hand
  int64_t lastPts_ = 0;       // end of the latest frame handled, for the end of the file
  StreamTimes videoTimes_;
  StreamTimes audioTimes_;
  PlaybackClock::Clock::time_point lastPositionPost_{};
  int64_t lastPosition_ = 0;  // posted latest; playback never goes back but by a seek
  uint64_t takenSeek_ = 0;    // the latest seek request taken up
};

}  // namespace engine
