#pragma once
// The preview player's sound output: an SDL audio device fed from a queue of converted samples,
// and the clock that says which moment of the file is being heard now. The clock counts what
// the device has taken and the device's own buffer, so that the picture can follow the sound.
//
// Threads: the player thread calls everything here; SDL's audio thread runs the device's
// callback. Both meet under the device's lock.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "engine/common/SdlAudio.h"

namespace engine {

class PlayerSound {
 public:
  PlayerSound() = default;
  ~PlayerSound();
  PlayerSound(const PlayerSound&) = delete;
  PlayerSound& operator=(const PlayerSound&) = delete;

  // Opens the default device for about this rate and channel count; false without one.
  bool Open(int sampleRate, int channels);
  bool IsOpen() const { return device_ != 0; }
  int Rate() const { return spec_.freq; }
  int Channels() const { return spec_.channels; }

  // Appends interleaved signed 16-bit samples that start at `pts` microseconds.
  void Push(const uint8_t* samples, size_t bytes, int64_t pts);
  // Appends `micros` of silence that starts at `pts`: a gap in the file's sound, heard as one so
  // that the clock runs through it at its pace.
  void PushSilence(int64_t micros, int64_t pts);
  // Drops everything not yet played; the clock stops until new samples are taken.
  void Clear();
  // Microseconds of samples queued and not yet taken by the device.
  int64_t QueuedMicros() const;
  void SetPaused(bool paused);
  void SetMuted(bool muted);
  // The moment of the file being heard now; empty while nothing flows (paused, nothing queued,
  // or the queue ran dry).
  std::optional<int64_t> Clock() const;

 private:
  struct Chunk {
    int64_t pts = 0;
    std::vector<uint8_t> bytes;  // empty for silence
    size_t size = 0;
    size_t taken = 0;
  };
  static void Callback(void* self, Uint8* stream, int length);
  void Fill(Uint8* stream, int length);
  int64_t BytesToMicros(size_t bytes) const;

  std::unique_ptr<SdlAudioUse> sdl_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  bool paused_ = true;

  // Under the device's lock.
  std::deque<Chunk> queue_;
  size_t queuedBytes_ = 0;
  bool muted_ = false;
  bool flowing_ = false;  // the latest callback took samples from the queue
  int64_t takenPts_ = 0;  // the file's moment of the first sample the latest callback took
  int64_t takenEnd_ = 0;  // and just after its last one
  int64_t takenAt_ = 0;   // when that callback ran, microseconds of the steady clock
};

}  // namespace engine
