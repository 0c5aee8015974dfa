#include "engine/player/PlayerLoop.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "engine/media/SampleAspect.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace engine {

namespace {

using Clock = PlaybackClock::Clock;
using Micros = std::chrono::microseconds;

// Sound is queued this far ahead of the moment heard.
constexpr int64_t kSoundLead = 200'000;
// Packets of the picture read ahead, at most, to reach the sound stored after them.
constexpr size_t kMaxReadAhead = 1024;
constexpr size_t kMaxPendingSound = 256;
constexpr auto kPositionInterval = std::chrono::milliseconds(100);
// How often a waiting picture looks at the sound's clock again.
constexpr int64_t kClockPoll = 5'000;

}  // namespace

PlayerLoop::PlayerLoop(PlayerSession& s, std::function<void(int64_t)> position,
                       std::function<void(TPlayState)> state,
                       std::function<void(std::shared_ptr<const ShownPicture>)> picture,
                       const std::atomic<bool>& mute)
    : s_(s), postPosition_(std::move(position)), postState_(std::move(state)), publish_(std::move(picture)),
      mute_(mute) {
  if (!videoFrame_ || !audioFrame_ || !packet_) throw std::bad_alloc();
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

bool PlayerLoop::TakeCommand() {
  int64_t target = 0;
  {
    std::lock_guard lock(s_.mutex);
    if (s_.stop) return false;
    if (!s_.seekPending) return true;
    s_.seekPending = false;
    target = s_.seekTarget;
    takenSeek_ = s_.seeksRequested;
  }
  StartSeek(target);
  return true;
}

void PlayerLoop::StartSeek(int64_t target) {
  seekTarget_ = target;
  seekStage_ = 0;
  triedStartByTime_ = false;
  triedStartByBytes_ = false;
  seekFailed_ = false;
  showFrom_ = target;
  awaitingFirstFrame_ = true;
  beforeTarget_.reset();
  if (!NextSeekStage()) {
    seekFailed_ = true;
    eof_ = true;
  }
}

// Seeks to the next landing point: the target, then further back by 1, 2, 4 ... seconds, then
// the file's start by time and by bytes (demuxers without an index land where they can, often
// a GOP late, and some cannot seek by time at all). False when no stage is left.
bool PlayerLoop::NextSeekStage() {
  AVFormatContext* input = s_.input.get();
  for (;;) {
    const int stage = seekStage_++;
    const int64_t back = stage == 0 ? 0 : int64_t{1'000'000} << std::min(stage - 1, 30);
    int err = 0;
    if (seekTarget_ > firstPts_ && seekTarget_ - back > firstPts_) {
      err = av_seek_frame(input, -1, seekTarget_ - back + s_.startTime, AVSEEK_FLAG_BACKWARD);
    } else if (!triedStartByTime_) {
      triedStartByTime_ = true;
      err = av_seek_frame(input, -1, s_.startTime, AVSEEK_FLAG_BACKWARD);
    } else if (!triedStartByBytes_) {
      triedStartByBytes_ = true;
      if (input->iformat->flags & AVFMT_NO_BYTE_SEEK) continue;
      err = av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE);
    } else {
      return false;
    }
    if (err < 0) continue;
    if (s_.video) avcodec_flush_buffers(s_.video.get());
    if (s_.audio) avcodec_flush_buffers(s_.audio.get());
    sound_.Clear();
    swr_.reset();
    pendingSound_.clear();
    beforeTarget_.reset();
    readAhead_.clear();
    readAheadEnd_ = 0;
    eof_ = false;
    landingChecked_ = false;
    lastPts_ = seekTarget_;
    videoTimes_.next = AV_NOPTS_VALUE;
    audioTimes_.next = AV_NOPTS_VALUE;
    return true;
  }
}

// Looks at the first frame of the stream that positions the file after a landing: when it
// comes after the target, the landing was too late and the next stage is under way.
bool PlayerLoop::LandedLate(int64_t pts, int64_t length) {
  if (landingChecked_) return false;
  landingChecked_ = true;
  if (pts <= std::max(seekTarget_, firstPts_) + length) return false;
  if (triedStartByBytes_) return false;  // nothing earlier to go to: show what there is
  if (!NextSeekStage()) return false;
  interrupted_ = true;
  return true;
}

// Waits until `pts` - `lead` is due by the clock, feeding the sound meanwhile when asked. The
// sound device is told of pauses and asked what it plays with the session's mutex let go, and
// the session is looked at again after that.
PlayerLoop::Wait PlayerLoop::WaitUntil(int64_t pts, int64_t lead, int64_t* lateness, bool feedSound) {
  std::unique_lock lock(s_.mutex);
  for (;;) {
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    const bool quiet = s_.paused || s_.clock.Held();
    lock.unlock();
    SyncSound(quiet);
    const std::optional<int64_t> heard = quiet ? std::nullopt : sound_.Clock();
    const bool feed = feedSound && SoundWanted();
    lock.lock();
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    if (s_.paused) {
      if (quiet) s_.changed.wait(lock);  // paused already when the device was told: sleep until a change
      continue;
    }
    // The sound says where playback is while it flows.
    if (heard && !s_.clock.Held()) s_.clock.Set(*heard);
    const int64_t remaining = pts - lead - s_.PositionLocked();
    if (remaining <= 0) {
      if (lateness) *lateness = -remaining;
      return Wait::Due;
    }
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

// With a sound device the sound paces itself: it waits only while enough is queued.
PlayerLoop::Wait PlayerLoop::WaitForSoundRoom() {
  std::unique_lock lock(s_.mutex);
  for (;;) {
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    const bool paused = s_.paused;
    const bool quiet = paused || s_.clock.Held();
    lock.unlock();
    SyncSound(quiet);
    const bool room = sound_.QueuedMicros() < kSoundLead;
    lock.lock();
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    if (!paused && !s_.paused && room) return Wait::Due;
    s_.changed.wait_for(lock, Micros(kClockPoll));
  }
}

// Until the sound starting at `pts` may be queued.
PlayerLoop::Wait PlayerLoop::WaitForSoundTurn(int64_t pts) {
  return sound_.IsOpen() ? WaitForSoundRoom() : WaitUntil(pts, kSoundLead);
}

// Player thread, without the session's mutex: SDL takes the device's own lock.
void PlayerLoop::SyncSound(bool quiet) {
  sound_.SetPaused(quiet);
  sound_.SetMuted(mute_.load());
}

void PlayerLoop::MaybePostPosition(int64_t pts, bool force) {
  const auto now = Clock::now();
  if (!force && now - lastPositionPost_ < kPositionInterval) return;
  lastPositionPost_ = now;
  postPosition_(std::max<int64_t>(pts, 0));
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
    if (WaitUntil(pts, 0, &lateness, true) == Wait::Interrupted) {
      interrupted_ = true;
      return;
    }
    if (lateness > frameDuration) {
      // Behind the sound: the picture catches up by leaving this one out.
      lastPts_ = std::max(lastPts_, pts + frameDuration);
      MaybePostPosition(pts, false);
      return;
    }
  }
  lastPts_ = std::max(lastPts_, pts + frameDuration);

  publish_(Picture(frame));
  MaybePostPosition(pts, first);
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
  if (!s_.video) MaybePostPosition(pts, false);
  QueuePendingSound();
  QueueSound(frame, pts);
}

void PlayerLoop::QueuePendingSound() {
  for (const auto& [kept, keptPts] : pendingSound_) QueueSound(kept.get(), keptPts);
  pendingSound_.clear();
}

void PlayerLoop::QueueSound(const AVFrame* frame, int64_t pts) {
  if (soundFailed_) return;
  if (!sound_.IsOpen()) {
    if (!sound_.Open(frame->sample_rate, frame->ch_layout.nb_channels)) {
      soundFailed_ = true;  // no audio device: the picture plays on without sound
      return;
    }
    s_.soundOpen.store(true);
    bool quiet = true;
    {
      std::lock_guard lock(s_.mutex);
      quiet = s_.paused || s_.clock.Held();
    }
    SyncSound(quiet);
  }
  const int channels = sound_.Channels();
  // A stream may change its channels, rate or sample format on the way (a broadcast switching
  // between 5.1 and stereo): the converter would read planes the frame does not have.
  if (swr_ && !swrInput_.Matches(frame->sample_rate, frame->format, frame->ch_layout)) swr_.reset();
  if (!swr_) {
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext* raw = nullptr;
    int err = swrInput_.Take(frame->sample_rate, frame->format, frame->ch_layout);
    // swr_alloc_set_opts2 only reads the layouts; FFmpeg 5.1 declares them without const.
    if (err >= 0)
      err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, sound_.Rate(),
                                const_cast<AVChannelLayout*>(&swrInput_.Layout()),
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    swr_.reset(raw);
    if (err < 0 || swr_init(swr_.get()) < 0) {
      swr_.reset();
      soundFailed_ = true;
      return;
    }
  }
  const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
  if (capacity <= 0) return;
  soundBuffer_.resize(static_cast<size_t>(capacity) * channels * 2);
  uint8_t* out[1] = {soundBuffer_.data()};
  const int samples = swr_convert(swr_.get(), out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
  if (samples <= 0) return;
  // Sound from before a seek target is not heard.
  int64_t skip = 0;
  if (pts < showFrom_) skip = std::min<int64_t>((showFrom_ - pts) * sound_.Rate() / AV_TIME_BASE, samples);
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  sound_.Push(soundBuffer_.data() + skip * frameBytes, (samples - skip) * frameBytes, std::max(pts, showFrom_));
}

void PlayerLoop::Decode(AVCodecContext* codec, const AVPacket* packet) {
  // Decoders that decode as the packet is sent report a failure here.
  const int sent = avcodec_send_packet(codec, packet);
  if (sent == AVERROR(ENOMEM)) throw std::bad_alloc();
  if (sent < 0 && packet) return;  // a damaged packet is skipped
  const bool video = codec == s_.video.get();
  AVFrame* frame = video ? videoFrame_.get() : audioFrame_.get();
  for (;;) {
    const int err = avcodec_receive_frame(codec, frame);
    if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (err < 0) return;  // needs input, drained, or a decoding error: go on with the next packet
    if (video)
      HandleVideo(frame);
    else
      HandleAudio(frame);
    av_frame_unref(frame);
    if (interrupted_) return;
  }
}

int PlayerLoop::ReadPacket(AVPacket* packet) {
  if (!readAhead_.empty()) {
    av_packet_move_ref(packet, readAhead_.front().get());
    readAhead_.pop_front();
    return 0;
  }
  if (readAheadEnd_ < 0) return readAheadEnd_;
  const int err = av_read_frame(s_.input.get(), packet);
  if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
  return err;
}

bool PlayerLoop::SoundWanted() {
  return s_.audio && sound_.IsOpen() && !awaitingFirstFrame_ && readAheadEnd_ == 0 &&
         readAhead_.size() < kMaxReadAhead && sound_.QueuedMicros() < kSoundLead;
}

// While a picture waits for its time, reads on until the sound has enough queued: files store
// a second or more of picture before the sound that plays with it, and sound that runs dry
// would hold the clock back.
void PlayerLoop::FeedSound() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  while (SoundWanted() && !interrupted_) {
    const int err = av_read_frame(s_.input.get(), packet.get());
    if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (err < 0) {
      readAheadEnd_ = err;
      return;
    }
    if (packet->stream_index == s_.audioStream) {
      Decode(s_.audio.get(), packet.get());
      av_packet_unref(packet.get());
    } else if (packet->stream_index == s_.videoStream) {
      readAhead_.push_back(std::move(packet));
      packet.reset(av_packet_alloc());
      if (!packet) throw std::bad_alloc();
    } else {
      av_packet_unref(packet.get());
    }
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
    const int err = ReadPacket(packet_.get());
    if (err < 0) {
      // The end of the file, or a read error that ends it: drain what the decoders hold.
      if (s_.video) Decode(s_.video.get(), nullptr);
      if (!interrupted_ && s_.audio) Decode(s_.audio.get(), nullptr);
      if (interrupted_) continue;
      // A landing that met no frame at all: try further back before giving up.
      if (awaitingFirstFrame_ && !landingChecked_) {
        landingChecked_ = true;
        if (NextSeekStage()) continue;
        seekFailed_ = true;
      }
      eof_ = true;
      continue;
    }
    if (packet_->stream_index == s_.videoStream)
      Decode(s_.video.get(), packet_.get());
    else if (packet_->stream_index == s_.audioStream)
      Decode(s_.audio.get(), packet_.get());
    av_packet_unref(packet_.get());
  }
}

}  // namespace engine
