#include "engine/player/PlayerSound.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace engine {

namespace {

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Locks the device against its callback for one scope.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~DeviceLock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

// A buffer of about a thirtieth of a second, in a power of two of samples: the device's thread
// wakes some thirty times a second. On a busy machine each wake comes a few milliseconds late;
// with buffers half as long, twice as many of those delays add up in each second.
Uint16 BufferSamples(int sampleRate) {
  Uint16 samples = 512;
  while (samples < 8192 && samples < sampleRate / 30) samples *= 2;
  return samples;
}

}  // namespace

PlayerSound::~PlayerSound() {
  if (sdl_) sdl_->CloseDevice(device_);
  device_ = 0;
  sdl_.reset();
  // SDL keeps per-thread error texts for threads it did not make; this thread ends soon.
  SDL_TLSCleanup();
}

bool PlayerSound::Open(int sampleRate, int channels) {
  if (device_) return true;
  sdl_ = std::make_unique<SdlAudioUse>();
  if (!sdl_->ok()) {
    sdl_.reset();
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = sampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(std::clamp(channels, 1, 2));
  wanted.samples = BufferSamples(sampleRate);
  wanted.callback = &PlayerSound::Callback;
  wanted.userdata = this;
  device_ = sdl_->OpenDevice(wanted, &spec_, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ != 0 && (spec_.format != AUDIO_S16SYS || spec_.channels < 1 || spec_.freq <= 0)) {
    sdl_->CloseDevice(device_);
    device_ = 0;
  }
  if (device_ == 0) {
    sdl_.reset();
    return false;
  }
  paused_ = true;  // devices open paused
  return true;
}

int64_t PlayerSound::BytesToMicros(size_t bytes) const {
  const int64_t perSecond = int64_t{spec_.freq} * spec_.channels * 2;
  return perSecond > 0 ? static_cast<int64_t>(bytes) * 1'000'000 / perSecond : 0;
}

void PlayerSound::Push(const uint8_t* samples, size_t bytes, int64_t pts) {
  if (!device_ || bytes == 0) return;
  Chunk chunk{pts, std::vector<uint8_t>(samples, samples + bytes), bytes, 0};
  DeviceLock lock(device_);
  queuedBytes_ += bytes;
  queue_.push_back(std::move(chunk));
}

void PlayerSound::PushSilence(int64_t micros, int64_t pts) {
  const size_t frameBytes = static_cast<size_t>(spec_.channels) * 2;
  const size_t bytes = static_cast<size_t>(micros * spec_.freq / 1'000'000) * frameBytes;
  if (!device_ || bytes == 0) return;
  Chunk chunk{pts, {}, bytes, 0};
  DeviceLock lock(device_);
  queuedBytes_ += bytes;
  queue_.push_back(std::move(chunk));
}

void PlayerSound::Clear() {
  DeviceLock lock(device_);
  queue_.clear();
  queuedBytes_ = 0;
  flowing_ = false;
}

int64_t PlayerSound::QueuedMicros() const {
  DeviceLock lock(device_);
  return BytesToMicros(queuedBytes_);
}

void PlayerSound::SetPaused(bool paused) {
  if (!device_ || paused == paused_) return;
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  paused_ = paused;
  if (paused) {
    DeviceLock lock(device_);
    flowing_ = false;
  }
}

void PlayerSound::SetMuted(bool muted) {
  DeviceLock lock(device_);
  muted_ = muted;
}

std::optional<int64_t> PlayerSound::Clock() const {
  if (!device_ || paused_) return std::nullopt;
  DeviceLock lock(device_);
  if (!flowing_) return std::nullopt;
  // What a callback hands over is heard after the device's buffer that plays now.
  const int64_t bufferDelay = int64_t{spec_.samples} * 1'000'000 / spec_.freq;
  return std::min(takenPts_ + (NowMicros() - takenAt_) - bufferDelay, takenEnd_);
}

void PlayerSound::Callback(void* self, Uint8* stream, int length) {
  static_cast<PlayerSound*>(self)->Fill(stream, length);
}

void PlayerSound::Fill(Uint8* stream, int length) {
  // SDL holds the device's lock around this call.
  const auto wanted = static_cast<size_t>(std::max(length, 0));
  size_t filled = 0;
  bool first = true;
  while (filled < wanted && !queue_.empty()) {
    Chunk& chunk = queue_.front();
    if (first) {
      takenPts_ = chunk.pts + BytesToMicros(chunk.taken);
      first = false;
    }
    const size_t n = std::min(wanted - filled, chunk.size - chunk.taken);
    if (chunk.bytes.empty())
      std::memset(stream + filled, spec_.silence, n);
    else
      std::memcpy(stream + filled, chunk.bytes.data() + chunk.taken, n);
    chunk.taken += n;
    filled += n;
    queuedBytes_ -= n;
    if (chunk.taken == chunk.size) queue_.pop_front();
  }
  flowing_ = filled > 0;
  if (flowing_) {
    takenAt_ = NowMicros();
    takenEnd_ = takenPts_ + BytesToMicros(filled);
  }
  if (muted_) filled = 0;
  if (filled < wanted) std::memset(stream + filled, spec_.silence, wanted - filled);
}

}  // namespace engine
