// The preview player's loop: reading and decoding in turn, each frame to its place in time, the
// picture published as it is due, and what happens at the end. Player thread.
#include "engine/player/PlayerLoop.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "engine/media/SampleAspect.h"

namespace engine {

namespace {

constexpr size_t kMaxPendingSound = 256;
constexpr auto kPositionInterval = std::chrono::milliseconds(100);
// The longest a late picture is left out for while no other is shown.
constexpr auto kLongestStill = std::chrono::milliseconds(250);

}  // namespace

PlayerLoop::PlayerLoop(PlayerSession& s, std::function<void(int64_t)> position, std::function<void(TPlayState)> state,
                       std::function<void(std::shared_ptr<const ShownPicture>)> picture, const std::atomic<bool>& mute)
    : s_(s),
      postPosition_(std::move(position)),
      postState_(std::move(state)),
      publish_(std::move(picture)),
      mute_(mute) {
  if (!audioFrame_ || !packet_) throw std::bad_alloc();
  if (s_.video) pictures_ = std::make_unique<PictureDecoder>(s_.video.get());
}

std::optional<int64_t> PlayerLoop::FramePts(const AVFrame* frame, const AVStream* stream, StreamTimes& times,
                                            int64_t length) const {
  // A presentation time the file states; many packets of program streams state none, and the
  // times libavformat makes up for them from decoding times are a frame or two off after a seek.
  int64_t ts = frame->pts;
  if (ts != AV_NOPTS_VALUE) {
    times.statesTimes = true;
  } else if (!times.statesTimes) {
    ts = frame->best_effort_timestamp;  // a file that gives decoding times only
  }
  std::optional<int64_t> pts;
  if (ts != AV_NOPTS_VALUE) {
    pts = av_rescale_q(ts, stream->time_base, AVRational{1, AV_TIME_BASE}) - s_.startTime;
  } else if (times.next != AV_NOPTS_VALUE) {
    pts = times.next;  // the previous frame's end
  } else if (!awaitingFirstFrame_ || showFrom_ == INT64_MIN || triedStartByBytes_) {
    pts = lastPts_;  // a stream without any times plays frame after frame
  }
  // Else just after a landing: where this frame belongs is not known yet.
  if (pts) times.next = *pts + length;
  return pts;
}

// At most every kPositionInterval, and never back while playing; `force` posts at once where a
// landing showed its first frame, or where the end is, and playback goes on from there.
void PlayerLoop::MaybePostPosition(int64_t pts, bool force) {
  const auto now = PlaybackClock::Clock::now();
  if (!force && now - lastPositionPost_ < kPositionInterval) return;
  lastPositionPost_ = now;
  lastPosition_ = force ? pts : std::max(pts, lastPosition_);
  postPosition_(std::max<int64_t>(lastPosition_, 0));
}

// While playing, the position is the clock's: a picture left out is behind it, and the sound is
// decoded ahead of it.
void PlayerLoop::PostPlayingPosition() {
  if (PlaybackClock::Clock::now() - lastPositionPost_ < kPositionInterval) return;
  MaybePostPosition(Position(), false);
}

int64_t PlayerLoop::Position() {
  std::lock_guard lock(s_.mutex);
  return s_.PositionLocked();
}

void PlayerLoop::MarkFirstFrameShown(int64_t pts, bool shown) {
  awaitingFirstFrame_ = false;
  if (shown) endReported_ = false;
  std::lock_guard lock(s_.mutex);
  s_.seeksServed = takenSeek_;
  if (shown && s_.clock.Held()) s_.clock.Release(pts);
  s_.changed.notify_all();
}

void PlayerLoop::HandleVideo(const AVFrame* frame) {
  const AVStream* stream = s_.input->streams[s_.videoStream];
  int64_t frameDuration = 40'000;
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
    frameDuration = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), AVRational{1, AV_TIME_BASE});
  const std::optional<int64_t> stamped = FramePts(frame, stream, videoTimes_, frameDuration);
  if (!stamped) return;
  const int64_t pts = *stamped;
  const bool first = awaitingFirstFrame_;
  if (first) {
    if (LandedLate(pts, 0)) return;
    if (pts < showFrom_) {
      // Decoding up to the seek target; the picture may end before it.
      beforeTarget_.reset(av_frame_clone(frame));
      if (!beforeTarget_) throw std::bad_alloc();
      return;
    }
  } else {
    int64_t lateness = 0;
    bool waited = false;
    if (WaitUntil(pts, 0, &lateness, true, &waited) == Wait::Interrupted) {
      interrupted_ = true;
      return;
    }
    if (pictureSkip_.Came(pts, waited, lateness, frameDuration)) pictures_->Skip(pictureSkip_.Discard());
    pictureLate_ = lateness > frameDuration;
    // Behind the sound: the picture catches up by leaving this one out. On a machine too busy
    // for any picture to come in time, one is shown now and then all the same, so that the
    // picture does not stand still while the sound plays on.
    if (pictureLate_ && PlaybackClock::Clock::now() - lastShown_ < kLongestStill) {
      lastPts_ = std::max(lastPts_, pts + frameDuration);
      PostPlayingPosition();
      return;
    }
  }
  lastPts_ = std::max(lastPts_, pts + frameDuration);

  publish_(Picture(frame));
  lastShown_ = PlaybackClock::Clock::now();
  if (first)
    MaybePostPosition(pts, true);
  else
    PostPlayingPosition();
  if (first) {
    if (showFrom_ == INT64_MIN) firstPts_ = pts;
    MarkFirstFrameShown(pts, true);
  }
}

std::shared_ptr<const ShownPicture> PlayerLoop::Picture(const AVFrame* frame) {
  const AVRational shape = StreamSampleAspect(s_.input.get(), s_.input->streams[s_.videoStream], frame);
  return MakeShownPicture(frame, s_.rotation, shape, s_.screenWidth, s_.screenHeight, rgb_);
}

void PlayerLoop::HandleAudio(const AVFrame* frame) {
  const AVStream* stream = s_.input->streams[s_.audioStream];
  const int64_t length = frame->sample_rate > 0 ? int64_t{frame->nb_samples} * AV_TIME_BASE / frame->sample_rate : 0;
  const std::optional<int64_t> stamped = FramePts(frame, stream, audioTimes_, length);
  if (!stamped) return;
  const int64_t pts = *stamped;
  if (awaitingFirstFrame_) {
    if (!s_.video && LandedLate(pts, length)) return;
    if (pts + length <= showFrom_) return;  // decoding up to the seek target
    lastPts_ = std::max(lastPts_, pts + length);
    if (!s_.video) {
      MaybePostPosition(std::max(pts, showFrom_), true);
      if (showFrom_ == INT64_MIN) firstPts_ = pts;
      MarkFirstFrameShown(std::max(pts, showFrom_), true);
    }
    // Kept until playback runs: a preview held paused never opens the sound device.
    if (pendingSound_.size() < kMaxPendingSound) {
      FramePtr kept(av_frame_clone(frame));
      if (!kept) throw std::bad_alloc();
      pendingSound_.emplace_back(std::move(kept), pts);
    }
    return;
  }
  if (WaitForSoundTurn(pts) == Wait::Interrupted) {
    interrupted_ = true;
    return;
  }
  lastPts_ = std::max(lastPts_, pts + length);
  // The position goes on while pictures are left out.
  PostPlayingPosition();
  QueuePendingSound();
  QueueSound(frame, pts);
}

void PlayerLoop::DecodeSound(const AVPacket* packet) {
  AVCodecContext* codec = s_.audio.get();
  // Decoders that decode as the packet is sent report a failure here.
  const int sent = avcodec_send_packet(codec, packet);
  if (sent == AVERROR(ENOMEM)) throw std::bad_alloc();
  if (sent < 0 && packet) return;  // a damaged packet is skipped
  AVFrame* frame = audioFrame_.get();
  for (;;) {
    const int err = avcodec_receive_frame(codec, frame);
    if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (err < 0) return;  // needs input, drained, or a decoding error: go on with the next packet
    HandleAudio(frame);
    av_frame_unref(frame);
    if (interrupted_) return;
  }
}

// Holds the last picture, paused, until a seek or a stop; play does not move it.
void PlayerLoop::Hold() {
  std::unique_lock lock(s_.mutex);
  for (;;) {
    const bool pausing = !s_.paused;
    if (pausing) {
      s_.clock.Freeze();
      s_.paused = true;
    }
    const uint64_t seen = s_.resumes;
    lock.unlock();
    if (pausing) postState_(TPlayState::psPause);
    SyncSound(true);
    lock.lock();
    s_.changed.wait(lock, [&] { return s_.stop || s_.seekPending || s_.resumes != seen; });
    if (s_.stop || s_.seekPending) return;
  }
}

// A seek past the picture's last frame: that frame is shown, and playback goes on from the target.
bool PlayerLoop::ShowLastPictureBeforeTarget() {
  if (!beforeTarget_) return false;
  publish_(Picture(beforeTarget_.get()));
  beforeTarget_.reset();
  MaybePostPosition(showFrom_, true);
  MarkFirstFrameShown(showFrom_, true);
  return true;
}

void PlayerLoop::AtEnd() {
  const bool bySeek = awaitingFirstFrame_;
  bool soundPlaysOn = false;
  if (bySeek) {
    // Sound reaching past a seek to the file's very end is only the last sound frame's padding.
    if (ShowLastPictureBeforeTarget())
      soundPlaysOn = !pendingSound_.empty() && showFrom_ < s_.duration;
    else
      MarkFirstFrameShown(lastPts_, false);  // a seek past the last frame ends here
  }
  if (soundPlaysOn) {
    // The sound goes on past the picture's end: it plays with the last picture.
    if (WaitForSoundTurn(pendingSound_.front().second) == Wait::Interrupted) return;
    QueuePendingSound();
  }
  if (seekFailed_ || endReported_) {
    // Reported already, and the seek after it found nothing to show: stay where the picture is.
    Hold();
    return;
  }
  // What was last shown or queued plays out before the end is reported.
  if ((!bySeek || soundPlaysOn) && WaitUntil(lastPts_, 0) == Wait::Interrupted) return;
  MaybePostPosition(lastPts_, true);
  postState_(TPlayState::psEnd);
  endReported_ = true;
  std::unique_lock lock(s_.mutex);
  s_.changed.wait(lock, [this] { return s_.stop || s_.seekPending; });
}

void PlayerLoop::Run() {
  while (TakeCommand()) {
    interrupted_ = false;
    if (eof_) {
      AtEnd();
      continue;
    }
    // Sound decoded before the first picture was shown plays from that picture on.
    if (!awaitingFirstFrame_ && !pendingSound_.empty()) {
      PlayPendingSound();
      continue;
    }
    // The sound first: it is the clock.
    if (SoundWanted()) {
      FeedSound();
      continue;
    }
    if (pictures_) {
      if (const FramePtr picture = pictures_->Take()) {
        HandleVideo(picture.get());
        continue;
      }
      if (pictures_->Ended()) {
        ReadOut();
        continue;
      }
    }
    if (!inputEnded_ && (!pictures_ || pictures_->Wants())) {
      ReadOne();
      continue;
    }
    if (inputEnded_ && !pictures_) {
      ReadOut();
      continue;
    }
    Idle();
  }
}

// Reads the next packet and hands it to its decoder; at the end of the file, the picture's
// decoder is told so.
void PlayerLoop::ReadOne() {
  CatchUpPicture();
  const int err = ReadPacket(packet_.get());
  if (err < 0) {
    // The end of the file, or a read error that ends it.
    inputEnded_ = true;
    if (pictures_) pictures_->Send(nullptr);
    return;
  }
  if (packet_->stream_index == s_.videoStream) {
    if (flushPicture_) {
      flushPicture_ = false;
      pictures_->Flush();
      videoTimes_.next = AV_NOPTS_VALUE;
    }
    PacketPtr picture(av_packet_alloc());
    if (!picture) throw std::bad_alloc();
    av_packet_move_ref(picture.get(), packet_.get());
    pictures_->Send(std::move(picture));
  } else if (packet_->stream_index == s_.audioStream) {
    if (!SoundHasEnough()) {
      DecodeSound(packet_.get());
    } else {
      PacketPtr kept(av_packet_alloc());
      if (!kept) throw std::bad_alloc();
      av_packet_move_ref(kept.get(), packet_.get());
      soundAhead_.push_back(std::move(kept));
    }
  }
  av_packet_unref(packet_.get());
}

// Every packet has been read and every picture decoded: the sound's decoder gives out what it
// holds, and the file has ended, unless a landing met no frame at all and tries further back.
void PlayerLoop::ReadOut() {
  while (!interrupted_ && !soundAhead_.empty()) DecodeSoundAhead();
  if (!interrupted_ && s_.audio) DecodeSound(nullptr);
  if (interrupted_) return;
  if (awaitingFirstFrame_ && !landingChecked_) {
    landingChecked_ = true;
    if (NextSeekStage()) return;
    seekFailed_ = true;
  }
  eof_ = true;
}

}  // namespace engine
