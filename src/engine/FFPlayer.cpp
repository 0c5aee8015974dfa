#include "engine/FFPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/AVLibrary.h"
#include "engine/AvHandles.h"
#include "engine/FFmpegError.h"
#include "engine/MediaInput.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// Sound is queued this far ahead of its time; playback stays locked to the start of the queue.
constexpr int64_t kSoundLead = 200'000;
constexpr size_t kMaxPendingSound = 256;
constexpr auto kPositionInterval = std::chrono::milliseconds(100);

struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrDeleter>;

// One reference to SDL's audio subsystem, for the player thread that uses it.
class SdlAudio {
 public:
  SdlAudio() { ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
  ~SdlAudio() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// SDL's subsystem reference counting is not thread-safe: the player threads of several players
// start and end their sound under this lock.
std::mutex& SdlMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct PlayerSession {
  int number = 0;
  // Declared before the input, which polls it until it is closed.
  std::function<bool()> interrupted;
  InputContextPtr input;
  int videoStream = -1;
  int audioStream = -1;
  CodecContextPtr video;
  CodecContextPtr audio;
  int64_t startTime = 0;  // microseconds; positions count from here
  int64_t duration = 0;

  // Shared between the owner thread and the player thread.
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  bool paused = false;
  int64_t clockBase = 0;                 // position at clockStart (or the position while paused)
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
    if (paused) return clockBase;
    return clockBase + std::chrono::duration_cast<Micros>(Clock::now() - clockStart).count();
  }
};

namespace {

// Everything the player thread owns: decoding state, the sound device and the converters.
class PlayerLoop {
 public:
  PlayerLoop(PlayerSession& s, std::function<void(int64_t)> position, std::function<void(TPlayState)> state,
             std::function<void(TFrameRGB&&)> picture, const std::atomic<bool>& mute)
      : s_(s), postPosition_(std::move(position)), postState_(std::move(state)), publish_(std::move(picture)),
        mute_(mute) {}
  ~PlayerLoop() { CloseSound(); }

  void Run();

 private:
  enum class Wait { Due, Interrupted };

  bool TakeCommand();
  void DoSeek(int64_t target);
  void Decode(AVCodecContext* codec, const AVPacket* packet);
  void HandleVideo(const AVFrame* frame);
  void HandleAudio(const AVFrame* frame);
  void QueueSound(const AVFrame* frame);
  Wait WaitUntil(int64_t pts, int64_t lead);
  void WaitForEndOrCommand();
  int64_t FramePts(const AVFrame* frame, const AVStream* stream) const;
  void MaybePostPosition(int64_t pts, bool force);
  void MarkFirstFrameShown();

  bool OpenSound(const AVFrame* frame);
  void CloseSound();
  void SyncSound(bool paused);

  PlayerSession& s_;
  std::function<void(int64_t)> postPosition_;
  std::function<void(TPlayState)> postState_;
  std::function<void(TFrameRGB&&)> publish_;
  const std::atomic<bool>& mute_;

  FramePtr frame_{av_frame_alloc()};
  PacketPtr packet_{av_packet_alloc()};
  SwsContext* sws_ = nullptr;  // freed in Run
  SwrContextPtr swr_;
  std::vector<uint8_t> soundBuffer_;
  std::vector<FramePtr> pendingSound_;  // sound decoded before playback ran

  // After opening and after a seek: the next picture at or after `showFrom_` is shown at once.
  bool awaitingFirstFrame_ = true;
  int64_t showFrom_ = 0;
  bool eof_ = false;
  bool interrupted_ = false;  // a stop or a seek broke off the frame at hand
  int64_t lastPts_ = 0;       // end of the latest frame handled, for the end of the file
  Clock::time_point lastPositionPost_{};
  uint64_t takenSeek_ = 0;  // the latest seek request taken up

  std::unique_ptr<SdlAudio> sdl_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  bool soundFailed_ = false;
  bool devicePaused_ = true;
  bool deviceMuted_ = false;
};

int64_t PlayerLoop::FramePts(const AVFrame* frame, const AVStream* stream) const {
  int64_t ts = frame->best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) ts = frame->pts;
  if (ts == AV_NOPTS_VALUE) return lastPts_;
  return av_rescale_q(ts, stream->time_base, AVRational{1, AV_TIME_BASE}) - s_.startTime;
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
  DoSeek(target);
  return true;
}

void PlayerLoop::DoSeek(int64_t target) {
  // Land on the key frame before the target and decode forward from there.
  const int err = av_seek_frame(s_.input.get(), -1, target + s_.startTime, AVSEEK_FLAG_BACKWARD);
  if (err < 0) av_seek_frame(s_.input.get(), -1, s_.startTime, AVSEEK_FLAG_BACKWARD);
  if (s_.video) avcodec_flush_buffers(s_.video.get());
  if (s_.audio) avcodec_flush_buffers(s_.audio.get());
  if (device_) SDL_ClearQueuedAudio(device_);
  pendingSound_.clear();
  eof_ = false;
  awaitingFirstFrame_ = true;
  showFrom_ = target;
  lastPts_ = target;
}

PlayerLoop::Wait PlayerLoop::WaitUntil(int64_t pts, int64_t lead) {
  std::unique_lock lock(s_.mutex);
  for (;;) {
    if (s_.stop || s_.seekPending) return Wait::Interrupted;
    SyncSound(s_.paused);
    if (s_.paused) {
      s_.changed.wait(lock);
      continue;
    }
    const int64_t remaining = pts - lead - s_.PositionLocked();
    if (remaining <= 0) return Wait::Due;
    s_.changed.wait_for(lock, Micros(std::min<int64_t>(remaining, 50'000)));
  }
}

void PlayerLoop::SyncSound(bool paused) {
  if (!device_) return;
  if (paused != devicePaused_) {
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    devicePaused_ = paused;
  }
  const bool muted = mute_.load();
  if (muted && !deviceMuted_) {
    // Silence what is queued without changing its length, so that sound and picture stay together.
    const Uint32 queued = SDL_GetQueuedAudioSize(device_);
    SDL_ClearQueuedAudio(device_);
    std::vector<uint8_t> silence(queued, spec_.silence);
    if (queued > 0) SDL_QueueAudio(device_, silence.data(), queued);
  }
  deviceMuted_ = muted;
}

void PlayerLoop::MaybePostPosition(int64_t pts, bool force) {
  const auto now = Clock::now();
  if (!force && now - lastPositionPost_ < kPositionInterval) return;
  lastPositionPost_ = now;
  postPosition_(std::max<int64_t>(pts, 0));
}

void PlayerLoop::MarkFirstFrameShown() {
  awaitingFirstFrame_ = false;
  std::lock_guard lock(s_.mutex);
  s_.seeksServed = takenSeek_;
  s_.changed.notify_all();
}

void PlayerLoop::HandleVideo(const AVFrame* frame) {
  const AVStream* stream = s_.input->streams[s_.videoStream];
  const int64_t pts = FramePts(frame, stream);
  const bool first = awaitingFirstFrame_;
  if (first && pts < showFrom_) return;  // decoding up to the seek target
  if (!first && WaitUntil(pts, 0) == Wait::Interrupted) {
    interrupted_ = true;
    return;
  }
  int64_t frameDuration = 40'000;
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
    frameDuration = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), AVRational{1, AV_TIME_BASE});
  lastPts_ = std::max(lastPts_, pts + frameDuration);

  TFrameRGB rgb;
  sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                              frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (sws_ && frame->width > 0 && frame->height > 0) {
    rgb.Width = frame->width;
    rgb.Height = frame->height;
    rgb.Pixels.resize(static_cast<size_t>(rgb.Width) * rgb.Height * 3);
    uint8_t* dst[4] = {rgb.Pixels.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {rgb.Width * 3, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) != rgb.Height) rgb = {};
  }
  // A picture that cannot be converted leaves no picture rather than a stale one.
  publish_(std::move(rgb));
  MaybePostPosition(first ? std::max(pts, showFrom_) : pts, first);
  if (first) MarkFirstFrameShown();
}

bool PlayerLoop::OpenSound(const AVFrame* frame) {
  std::lock_guard sdlLock(SdlMutex());
  sdl_ = std::make_unique<SdlAudio>();
  if (!sdl_->ok()) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = frame->sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(std::clamp(frame->ch_layout.nb_channels, 1, 2));
  wanted.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) return false;
  if (spec_.format != AUDIO_S16SYS || spec_.channels < 1 || spec_.channels > 8) {
    CloseSound();
    return false;
  }
  devicePaused_ = true;  // devices open paused
  return true;
}

void PlayerLoop::CloseSound() {
  std::lock_guard sdlLock(SdlMutex());
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (!sdl_) return;
  sdl_.reset();
  // SDL keeps per-thread error texts for threads it did not make; this thread ends soon.
  SDL_TLSCleanup();
  // With nothing of SDL in use any more, its remaining global state goes too.
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

void PlayerLoop::HandleAudio(const AVFrame* frame) {
  const AVStream* stream = s_.input->streams[s_.audioStream];
  const int64_t pts = FramePts(frame, stream);
  const int64_t length = frame->sample_rate > 0 ? int64_t{frame->nb_samples} * AV_TIME_BASE / frame->sample_rate : 0;
  if (awaitingFirstFrame_) {
    if (pts + length <= showFrom_) return;  // decoding up to the seek target
    lastPts_ = std::max(lastPts_, pts + length);
    if (!s_.video) {
      MaybePostPosition(std::max(pts, showFrom_), true);
      MarkFirstFrameShown();
    }
    // Kept until playback runs: a preview held paused never opens the sound device.
    if (pendingSound_.size() < kMaxPendingSound) pendingSound_.emplace_back(av_frame_clone(frame));
    return;
  }
  if (WaitUntil(pts, kSoundLead) == Wait::Interrupted) {
    interrupted_ = true;
    return;
  }
  lastPts_ = std::max(lastPts_, pts + length);
  if (!s_.video) MaybePostPosition(pts, false);
  for (const FramePtr& kept : pendingSound_)
    if (kept) QueueSound(kept.get());
  pendingSound_.clear();
  QueueSound(frame);
}

void PlayerLoop::QueueSound(const AVFrame* frame) {
  if (soundFailed_) return;
  if (!device_ && !OpenSound(frame)) {
    soundFailed_ = true;  // no audio device: the picture plays on without sound
    CloseSound();
    return;
  }
  s_.soundOpen.store(true);
  if (!swr_) {
    AVChannelLayout out{};
    AVChannelLayout in{};
    av_channel_layout_default(&out, spec_.channels);
    SwrContext* raw = nullptr;
    int err = av_channel_layout_copy(&in, &frame->ch_layout);
    if (err >= 0)
      err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, spec_.freq, &in,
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
  soundBuffer_.resize(static_cast<size_t>(capacity) * spec_.channels * 2);
  uint8_t* out[1] = {soundBuffer_.data()};
  const int samples = swr_convert(swr_.get(), out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
  if (samples <= 0) return;
  const size_t bytes = static_cast<size_t>(samples) * spec_.channels * 2;
  if (mute_.load()) std::fill_n(soundBuffer_.begin(), bytes, spec_.silence);
  SDL_QueueAudio(device_, soundBuffer_.data(), static_cast<Uint32>(bytes));
  std::lock_guard lock(s_.mutex);
  SyncSound(s_.paused);
}

void PlayerLoop::Decode(AVCodecContext* codec, const AVPacket* packet) {
  if (avcodec_send_packet(codec, packet) < 0 && packet) return;  // a damaged packet is skipped
  for (;;) {
    const int err = avcodec_receive_frame(codec, frame_.get());
    if (err < 0) return;  // needs input, drained, or a decoding error: go on with the next packet
    if (codec == s_.video.get())
      HandleVideo(frame_.get());
    else
      HandleAudio(frame_.get());
    av_frame_unref(frame_.get());
    if (interrupted_) return;
  }
}

void PlayerLoop::WaitForEndOrCommand() {
  // The last frame plays out before the end is reported.
  if (!awaitingFirstFrame_ && WaitUntil(lastPts_, 0) == Wait::Interrupted) return;
  if (awaitingFirstFrame_) MarkFirstFrameShown();  // a seek past the last frame ends here
  MaybePostPosition(lastPts_, true);
  postState_(TPlayState::psEnd);
  std::unique_lock lock(s_.mutex);
  s_.changed.wait(lock, [this] { return s_.stop || s_.seekPending; });
}

void PlayerLoop::Run() {
  while (TakeCommand()) {
    interrupted_ = false;
    if (eof_) {
      WaitForEndOrCommand();
      continue;
    }
    const int err = av_read_frame(s_.input.get(), packet_.get());
    if (err < 0) {
      // The end of the file, or a read error that ends it: drain what the decoders hold.
      if (s_.video) Decode(s_.video.get(), nullptr);
      if (!interrupted_ && s_.audio) Decode(s_.audio.get(), nullptr);
      if (!interrupted_) eof_ = true;
      continue;
    }
    if (packet_->stream_index == s_.videoStream)
      Decode(s_.video.get(), packet_.get());
    else if (packet_->stream_index == s_.audioStream)
      Decode(s_.audio.get(), packet_.get());
    av_packet_unref(packet_.get());
  }
  sws_freeContext(sws_);
  sws_ = nullptr;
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

}  // namespace

TFFPlayer::TFFPlayer(Dispatcher dispatcher)
    : dispatcher_(std::move(dispatcher)), liveness_(std::make_shared<Liveness>()) {
  liveness_->player = this;
}

TFFPlayer::~TFFPlayer() {
  OnState = nullptr;  // a window being destroyed is not told
  Stop();
  liveness_->player = nullptr;
}

bool TFFPlayer::LoadAVLib(const std::string&) {
  std::string error;
  avLibLoaded_ = CheckAVLibraries(error);
  if (!avLibLoaded_) LastErrMsg = error;
  return avLibLoaded_;
}

bool TFFPlayer::Open(const std::string& fileName, bool paused) {
  Stop();
  auto s = std::make_unique<PlayerSession>();
  s->number = ++sessionNumber_;
  PlayerSession* raw = s.get();
  s->interrupted = [raw] { return raw->stopFlag.load(); };
  OpenedInput opened = OpenMediaInput(fileName, "", &s->interrupted);
  if (!opened.context) {
    LastErrMsg = opened.error;
    return false;
  }
  s->input = std::move(opened.context);
  AVFormatContext* input = s->input.get();
  std::string error;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* stream = input->streams[i];
    stream->discard = AVDISCARD_ALL;
    if (!IsDecodableStream(stream)) continue;
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && s->videoStream < 0 && !IsAttachedPicture(stream)) {
      s->video = OpenDecoder(input, static_cast<int>(i), fileName, error);
      if (s->video) s->videoStream = static_cast<int>(i);
    } else if (type == AVMEDIA_TYPE_AUDIO && s->audioStream < 0) {
      s->audio = OpenDecoder(input, static_cast<int>(i), fileName, error);
      if (s->audio) s->audioStream = static_cast<int>(i);
    }
  }
  if (!s->video && !s->audio) {
    LastErrMsg = error.empty() ? fileName + " has neither picture nor sound that can be played" : error;
    return false;
  }
  if (s->videoStream >= 0) input->streams[s->videoStream]->discard = AVDISCARD_DEFAULT;
  if (s->audioStream >= 0) input->streams[s->audioStream]->discard = AVDISCARD_DEFAULT;
  s->startTime = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
  s->duration = input->duration != AV_NOPTS_VALUE && input->duration > 0 ? input->duration : 0;
  s->paused = paused;
  duration_ = s->duration;
  {
    std::lock_guard lock(frameMutex_);
    frame_ = {};
  }

  if (OnFileOpen) {
    int screenWidth = s->video ? s->video->width : 0;
    int screenHeight = s->video ? s->video->height : 0;
    const auto handler = OnFileOpen;
    handler(s->duration, s->video ? s->video->width : 0, s->video ? s->video->height : 0, screenWidth,
            screenHeight);
  }

  const int number = s->number;
  session_ = std::move(s);
  PlayerSession& session = *session_;
  session.thread = std::thread([this, &session, number] {
    PlayerLoop loop(
        session, [this, number](int64_t pts) { PostPosition(number, pts); },
        [this, number](TPlayState state) { PostState(number, state); },
        [this, number](TFrameRGB&& rgb) {
          {
            std::lock_guard lock(frameMutex_);
            frame_ = std::move(rgb);
          }
          PostPicture(number);
        },
        mute_);
    loop.Run();
  });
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
  s.clockBase = target;
  s.clockStart = Clock::now();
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
  if (!dispatcher_) return;
  dispatcher_([liveness = liveness_, session, pts] {
    TFFPlayer* player = liveness->player;
    if (!player || session != player->sessionNumber_ || !player->OnPosition) return;
    const auto handler = player->OnPosition;
    handler(pts);
  });
}

void TFFPlayer::PostState(int session, TPlayState state) {
  if (!dispatcher_) return;
  dispatcher_([liveness = liveness_, session, state] {
    TFFPlayer* player = liveness->player;
    if (!player || session != player->sessionNumber_ || !player->OnState) return;
    const auto handler = player->OnState;
    handler(state);
  });
}

void TFFPlayer::PostPicture(int session) {
  if (!dispatcher_ || picturePending_.exchange(true)) return;
  dispatcher_([liveness = liveness_, session] {
    TFFPlayer* player = liveness->player;
    if (!player) return;
    player->picturePending_.store(false);
    // Also for an ended session: the handler only repaints from CurrentFrame, and a newer
    // session's picture may have been held back behind this one.
    (void)session;
    if (!player->OnPicture) return;
    const auto handler = player->OnPicture;
    handler();
  });
}

}  // namespace engine
