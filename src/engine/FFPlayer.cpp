#include "engine/FFPlayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "engine/AVLibrary.h"
#include "engine/AvHandles.h"
#include "engine/DisplayRotation.h"
#include "engine/FFmpegError.h"
#include "engine/MediaInput.h"
#include "engine/PlayerSound.h"
#include "engine/RgbConversion.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// Sound is queued this far ahead of the moment heard.
constexpr int64_t kSoundLead = 200'000;
// Packets of the picture read ahead, at most, to reach the sound stored after them.
constexpr size_t kMaxReadAhead = 1024;
constexpr size_t kMaxPendingSound = 256;
constexpr auto kPositionInterval = std::chrono::milliseconds(100);
// The longest the owner waits for a file to open; a file that takes longer is not shown.
constexpr auto kOpenPatience = std::chrono::seconds(3);
// How often a waiting picture looks at the sound's clock again.
constexpr int64_t kClockPoll = 5'000;

struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrDeleter>;

enum class OpenState { Opening, Opened, Failed };

}  // namespace

struct PlayerSession {
  int number = 0;
  std::string fileName;
  // Declared before the input, which polls it until it is closed.
  std::function<bool()> interrupted;
  InputContextPtr input;
  int videoStream = -1;
  int audioStream = -1;
  CodecContextPtr video;
  CodecContextPtr audio;
  int rotation = 0;       // degrees clockwise that turn the picture upright
  int64_t startTime = 0;  // microseconds; positions count from here
  int64_t duration = 0;

  // Shared between the owner thread and the player thread.
  std::mutex mutex;
  std::condition_variable changed;
  OpenState openState = OpenState::Opening;
  std::string openError;
  bool go = false;  // the owner took the opened file: play it
  bool stop = false;
  bool paused = false;
  uint64_t resumes = 0;
  // The clock: the position at clockStart, running unless paused or held. It is held from a
  // seek until the first frame after it is shown, and follows the sound while sound flows.
  bool held = true;
  int64_t clockBase = 0;
  Clock::time_point clockStart = Clock::now();
  bool seekPending = false;
  int64_t seekTarget = 0;
  uint64_t seeksRequested = 0;
  uint64_t seeksServed = 0;
  std::atomic<bool> stopFlag{false};  // read by FFmpeg's interrupt callback
  std::atomic<bool> soundOpen{false};

  std::thread thread;

  // Under mutex.
  int64_t PositionLocked() const {
    if (paused || held) return clockBase;
    return clockBase + std::chrono::duration_cast<Micros>(Clock::now() - clockStart).count();
  }
};

namespace {

FramePtr NewFrame() {
  FramePtr f(av_frame_alloc());
  if (!f) throw std::bad_alloc();
  return f;
}

// Everything the player thread owns once the file is open: decoding state, the sound output
// and the converters.
class PlayerLoop {
 public:
  PlayerLoop(PlayerSession& s, std::function<void(int64_t)> position, std::function<void(TPlayState)> state,
             std::function<void(TFrameRGB&&)> picture, const std::atomic<bool>& mute)
      : s_(s), postPosition_(std::move(position)), postState_(std::move(state)), publish_(std::move(picture)),
        mute_(mute) {
    if (!packet_) throw std::bad_alloc();
  }

  void Run();

 private:
  enum class Wait { Due, Interrupted };

  bool TakeCommand();
  void StartSeek(int64_t target);
  bool NextSeekStage();
  bool LandedLate(int64_t pts, int64_t length);
  void Decode(AVCodecContext* codec, const AVPacket* packet);
  int ReadPacket(AVPacket* packet);
  void FeedSound();
  bool SoundWanted();
  void HandleVideo(const AVFrame* frame);
  void HandleAudio(const AVFrame* frame);
  void QueueSound(const AVFrame* frame, int64_t pts);
  Wait WaitUntil(int64_t pts, int64_t lead, int64_t* lateness = nullptr, bool feedSound = false);
  Wait WaitForSoundRoom();
  int64_t MasterClockLocked();
  void AtEnd();
  void Hold();
  struct StreamTimes {
    bool statesTimes = false;         // some frame had a presentation time of its own
    int64_t next = AV_NOPTS_VALUE;    // where the next frame starts, when known
  };
  std::optional<int64_t> FramePts(const AVFrame* frame, const AVStream* stream, StreamTimes& times,
                                  int64_t length) const;
  void MaybePostPosition(int64_t pts, bool force);
  void MarkFirstFrameShown(int64_t pts, bool shown);
  void SyncSoundLocked();

  PlayerSession& s_;
  std::function<void(int64_t)> postPosition_;
  std::function<void(TPlayState)> postState_;
  std::function<void(TFrameRGB&&)> publish_;
  const std::atomic<bool>& mute_;

  FramePtr videoFrame_ = NewFrame();
  FramePtr audioFrame_ = NewFrame();
  PacketPtr packet_{av_packet_alloc()};
  // Picture packets read ahead while a picture waited and the sound ran short.
  std::deque<PacketPtr> readAhead_;
  int readAheadEnd_ = 0;  // the read error that ended reading ahead, 0 while none
  RgbConverter rgb_;
  SwrContextPtr swr_;
  std::vector<uint8_t> soundBuffer_;
  std::vector<std::pair<FramePtr, int64_t>> pendingSound_;  // sound decoded before the first picture was shown
  PlayerSound sound_;
  bool soundFailed_ = false;

  // After opening and after a seek: the first frame at or after `showFrom_` is shown at once.
  bool awaitingFirstFrame_ = true;
  int64_t showFrom_ = INT64_MIN;
  // The seek under way lands in stages, each further back, until it lands at or before its target.
  int64_t seekTarget_ = 0;
  int seekStage_ = 0;
  bool triedStartByTime_ = false;
  bool triedStartByBytes_ = false;
  bool landingChecked_ = true;  // the first frame after the latest landing was looked at
  bool seekFailed_ = false;
  int64_t firstPts_ = 0;         // the file's first frame, once opening showed it
  bool endReported_ = false;     // no picture shown since the end was reported

  bool eof_ = false;
  bool interrupted_ = false;  // a stop or a seek broke off the frame at hand
  int64_t lastPts_ = 0;       // end of the latest frame handled, for the end of the file
  StreamTimes videoTimes_;
  StreamTimes audioTimes_;
  Clock::time_point lastPositionPost_{};
  uint64_t takenSeek_ = 0;  // the latest seek request taken up
};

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

int64_t PlayerLoop::MasterClockLocked() {
  if (!s_.paused && !s_.held) {
    if (const std::optional<int64_t> heard = sound_.Clock()) {
      s_.clockBase = *heard;
      s_.clockStart = Clock::now();
    }
  }
  return s_.PositionLocked();
}

PlayerLoop::Wait PlayerLoop::WaitUntil(int64_t pts, int64_t lead, int64_t* lateness, bool feedSound) {
  std::unique_lock lock(s_.mutex);
  for (;;) {
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    SyncSoundLocked();
    if (s_.paused) {
      s_.changed.wait(lock);
      continue;
    }
    const int64_t remaining = pts - lead - MasterClockLocked();
    if (remaining <= 0) {
      if (lateness) *lateness = -remaining;
      return Wait::Due;
    }
    if (feedSound && SoundWanted()) {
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
    SyncSoundLocked();
    if (!s_.paused && sound_.QueuedMicros() < kSoundLead) return Wait::Due;
    s_.changed.wait_for(lock, Micros(kClockPoll));
  }
}

void PlayerLoop::SyncSoundLocked() {
  sound_.SetPaused(s_.paused || s_.held);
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
  if (shown && s_.held) {
    s_.held = false;
    s_.clockBase = pts;
    s_.clockStart = Clock::now();
  }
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
    if (pts < showFrom_) return;  // decoding up to the seek target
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

  TFrameRGB rgb;
  if (rgb_.Convert(frame, frame->width, frame->height, rgb.Pixels)) {
    rgb.Width = frame->width;
    rgb.Height = frame->height;
    RotateRgb(rgb.Pixels, rgb.Width, rgb.Height, s_.rotation);
  }
  // A picture that cannot be converted leaves no picture rather than a stale one.
  publish_(std::move(rgb));
  MaybePostPosition(pts, first);
  if (first) {
    if (showFrom_ == INT64_MIN) firstPts_ = pts;
    MarkFirstFrameShown(pts, true);
  }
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
  const Wait wait = sound_.IsOpen() ? WaitForSoundRoom() : WaitUntil(pts, kSoundLead);
  if (wait == Wait::Interrupted) {
    interrupted_ = true;
    return;
  }
  lastPts_ = std::max(lastPts_, pts + length);
  if (!s_.video) MaybePostPosition(pts, false);
  for (const auto& [kept, keptPts] : pendingSound_) QueueSound(kept.get(), keptPts);
  pendingSound_.clear();
  QueueSound(frame, pts);
}

void PlayerLoop::QueueSound(const AVFrame* frame, int64_t pts) {
  if (soundFailed_) return;
  if (!sound_.IsOpen()) {
    if (!sound_.Open(frame->sample_rate, frame->ch_layout.nb_channels)) {
      soundFailed_ = true;  // no audio device: the picture plays on without sound
      return;
    }
    s_.soundOpen.store(true);
    std::lock_guard lock(s_.mutex);
    SyncSoundLocked();
  }
  const int channels = sound_.Channels();
  if (!swr_) {
    AVChannelLayout out{};
    AVChannelLayout in{};
    av_channel_layout_default(&out, channels);
    SwrContext* raw = nullptr;
    int err = av_channel_layout_copy(&in, &frame->ch_layout);
    if (err >= 0)
      err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, sound_.Rate(), &in,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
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
  if (avcodec_send_packet(codec, packet) < 0 && packet) return;  // a damaged packet is skipped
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
  uint64_t seen = 0;
  std::unique_lock lock(s_.mutex);
  for (;;) {
    if (!s_.paused) {
      s_.clockBase = s_.PositionLocked();
      s_.paused = true;
      postState_(TPlayState::psPause);
    }
    SyncSoundLocked();
    seen = s_.resumes;
    s_.changed.wait(lock, [&] { return s_.stop || s_.seekPending || s_.resumes != seen; });
    if (s_.stop || s_.seekPending) return;
  }
}

void PlayerLoop::AtEnd() {
  const bool bySeek = awaitingFirstFrame_;
  if (bySeek) MarkFirstFrameShown(lastPts_, false);  // a seek past the last frame ends here
  if (seekFailed_ || endReported_) {
    // Reported already, and the seek after it found nothing to show: stay where the picture is.
    Hold();
    return;
  }
  // The last frame plays out before the end is reported.
  if (!bySeek && WaitUntil(lastPts_, 0) == Wait::Interrupted) return;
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

// The picture is turned only by whole right angles, as the ffmpeg tool turns it without a
// rotate filter; any other angle shows it as stored.
int RightAngle(double degrees) {
  for (int right : {0, 90, 180, 270, 360}) {
    if (std::fabs(degrees - right) < 1.0) return right % 360;
  }
  return 0;
}

// The decoder for stream `index`, or an empty pointer with `error`.
CodecContextPtr OpenDecoder(AVFormatContext* input, int index, const std::string& fileName, std::string& error) {
  const AVStream* stream = input->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    error = "No decoder for stream " + std::to_string(index) + " of " + fileName;
    return {};
  }
  CodecContextPtr codec(avcodec_alloc_context3(decoder));
  if (!codec) {
    error = AvErrorMessage("Allocating the decoder", fileName, AVERROR(ENOMEM));
    return {};
  }
  int err = avcodec_parameters_to_context(codec.get(), stream->codecpar);
  if (err >= 0) {
    codec->pkt_timebase = stream->time_base;
    err = avcodec_open2(codec.get(), decoder, nullptr);
  }
  if (err < 0) {
    error = AvErrorMessage("Opening the decoder of stream " + std::to_string(index), fileName, err);
    return {};
  }
  return codec;
}

// Opens the session's file and its decoders; false with `error`. Player thread.
bool OpenSessionInput(PlayerSession& s, std::string& error) {
  const std::string& fileName = s.fileName;
  // A pipe or a device would block the read, or never end.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    error = AvErrorMessage("Opening the file", fileName, AVERROR(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = fileName + " is not a regular file";
    return false;
  }
  OpenedInput opened = OpenMediaInput(fileName, "", &s.interrupted);
  if (!opened.context) {
    error = opened.error;
    return false;
  }
  s.input = std::move(opened.context);
  AVFormatContext* input = s.input.get();
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* stream = input->streams[i];
    stream->discard = AVDISCARD_ALL;
    if (!IsDecodableStream(stream)) continue;
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && s.videoStream < 0 && !IsAttachedPicture(stream)) {
      s.video = OpenDecoder(input, static_cast<int>(i), fileName, error);
      if (s.video) s.videoStream = static_cast<int>(i);
    } else if (type == AVMEDIA_TYPE_AUDIO && s.audioStream < 0) {
      s.audio = OpenDecoder(input, static_cast<int>(i), fileName, error);
      if (s.audio) s.audioStream = static_cast<int>(i);
    }
  }
  if (!s.video && !s.audio) {
    if (error.empty()) error = fileName + " has neither picture nor sound that can be played";
    return false;
  }
  error.clear();
  if (s.videoStream >= 0) {
    input->streams[s.videoStream]->discard = AVDISCARD_DEFAULT;
    s.rotation = RightAngle(DisplayRotation(StreamDisplayMatrix(input->streams[s.videoStream])));
  }
  if (s.audioStream >= 0) input->streams[s.audioStream]->discard = AVDISCARD_DEFAULT;
  s.startTime = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
  s.duration = input->duration != AV_NOPTS_VALUE && input->duration > 0 ? input->duration : 0;
  return true;
}

std::string FailureText(const std::string& fileName, const char* what) {
  return "Playing " + fileName + " failed: " + what;
}

}  // namespace

TFFPlayer::TFFPlayer(Dispatcher dispatcher)
    : dispatcher_(std::move(dispatcher)), link_(this, &sessionNumber_) {}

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

void TFFPlayer::RunSession(TFFPlayer* player, std::shared_ptr<PlayerSession> session) {
  PlayerSession& s = *session;
  std::string error;
  bool ok = false;
  try {
    ok = OpenSessionInput(s, error);
  } catch (const std::exception& e) {
    error = FailureText(s.fileName, e.what());
  } catch (...) {
    error = FailureText(s.fileName, "unknown failure");
  }
  {
    std::unique_lock lock(s.mutex);
    s.openState = ok ? OpenState::Opened : OpenState::Failed;
    s.openError = error;
    s.changed.notify_all();
    if (!ok) return;
    // The owner may have given up waiting: then it has let this thread go and never says go.
    s.changed.wait(lock, [&] { return s.go || s.stop; });
    if (s.stop) return;
  }
  // From here the owner holds the session and joins this thread before it goes.
  const int number = s.number;
  try {
    PlayerLoop loop(
        s, [player, number](int64_t pts) { player->PostPosition(number, pts); },
        [player, number](TPlayState state) { player->PostState(number, state); },
        [player](TFrameRGB&& rgb) {
          {
            std::lock_guard lock(player->frameMutex_);
            player->frame_ = std::move(rgb);
          }
          player->PostPicture();
        },
        player->mute_);
    loop.Run();
  } catch (const std::bad_alloc&) {
    player->PostFailure(number, FailureText(s.fileName, "out of memory"));
  } catch (const std::exception& e) {
    player->PostFailure(number, FailureText(s.fileName, e.what()));
  } catch (...) {
    player->PostFailure(number, FailureText(s.fileName, "unknown failure"));
  }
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
    s->thread = std::thread(&TFFPlayer::RunSession, this, s);
  } catch (const std::system_error& e) {
    LastErrMsg = FailureText(fileName, e.what());
    return false;
  }
  {
    std::unique_lock lock(s->mutex);
    if (!s->changed.wait_for(lock, kOpenPatience, [&] { return s->openState != OpenState::Opening; })) {
      // Blocked in the file system: the thread is let go and ends by itself whenever the open returns.
      s->stop = true;
      s->stopFlag.store(true);
      s->changed.notify_all();
      lock.unlock();
      s->thread.detach();
      LastErrMsg = fileName + " did not open in time";
      return false;
    }
    if (s->openState == OpenState::Failed) {
      LastErrMsg = s->openError;
      lock.unlock();
      s->thread.join();
      return false;
    }
  }
  duration_ = s->duration;
  {
    std::lock_guard lock(frameMutex_);
    frame_ = {};
  }
  if (OnFileOpen) {
    int width = s->video ? s->video->width : 0;
    int height = s->video ? s->video->height : 0;
    if (s->rotation == 90 || s->rotation == 270) std::swap(width, height);
    int screenWidth = width;
    int screenHeight = height;
    const auto handler = OnFileOpen;
    handler(s->duration, width, height, screenWidth, screenHeight);
  }
  const int number = s->number;
  session_ = std::move(s);
  {
    std::lock_guard lock(session_->mutex);
    session_->go = true;
    session_->changed.notify_all();
  }
  if (!paused) PostState(number, TPlayState::psPlay);
  return true;
}

void TFFPlayer::Stop() {
  if (!session_) return;
  {
    std::lock_guard lock(session_->mutex);
    session_->stop = true;
    session_->stopFlag.store(true);
    session_->changed.notify_all();
  }
  if (session_->thread.joinable()) session_->thread.join();
  session_.reset();
  ++sessionNumber_;  // whatever the stopped file still had queued is dropped
  {
    std::lock_guard lock(frameMutex_);
    frame_ = {};
  }
  if (OnState) {
    const auto handler = OnState;
    handler(TPlayState::psStop);
  }
}

void TFFPlayer::Pause() {
  if (!session_) return;
  {
    std::lock_guard lock(session_->mutex);
    if (session_->paused) return;
    session_->clockBase = session_->PositionLocked();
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
    session_->clockStart = Clock::now();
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
  if (!session_) return;
  PlayerSession& s = *session_;
  const int64_t target = std::clamp<int64_t>(pts, 0, std::max<int64_t>(s.duration, 0));
  std::unique_lock lock(s.mutex);
  s.seekPending = true;
  s.seekTarget = target;
  // The clock waits at the target until the frame there is shown.
  s.clockBase = target;
  s.held = true;
  const uint64_t request = ++s.seeksRequested;
  s.changed.notify_all();
  if (waitForSeekEnd) s.changed.wait(lock, [&] { return s.seeksServed >= request; });
}

void TFFPlayer::SetMute(bool mute) {
  mute_.store(mute);
  if (!session_) return;
  std::lock_guard lock(session_->mutex);
  session_->changed.notify_all();
}

TFrameRGB TFFPlayer::CurrentFrame() const {
  std::lock_guard lock(frameMutex_);
  return frame_;
}

bool TFFPlayer::SoundOutputOpen() const {
  return session_ && session_->soundOpen.load();
}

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
