#include "platform/SoundPlayer.h"

#include <SDL.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "engine/common/SdlAudio.h"

namespace platform {
namespace {

// The sound that plays now: its hold on SDL's audio, its device and its samples, all let go
// once it has ended.
struct PlayingSound {
  std::unique_ptr<engine::SdlAudioUse> audio;
  SDL_AudioDeviceID device = 0;
  Uint8* samples = nullptr;
  int generation = 0;
};

PlayingSound& Current() {
  static PlayingSound sound;
  return sound;
}

void CloseCurrent() {
  PlayingSound& s = Current();
  if (s.audio) s.audio->CloseDevice(s.device);
  if (s.samples) SDL_FreeWAV(s.samples);
  s.device = 0;
  s.samples = nullptr;
  s.audio.reset();
}

// A sound still playing when the program ends is cut off before SDL goes.
void CloseAtQuit() {
  static bool connected = false;
  if (connected) return;
  if (auto* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { CloseCurrent(); });
    connected = true;
  }
}

}  // namespace

bool PlayWaveAsync(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  auto audio = std::make_unique<engine::SdlAudioUse>();
  if (!audio->ok()) return false;
  CloseAtQuit();
  SDL_AudioSpec wanted{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  const QByteArray name = QFile::encodeName(path);
  if (!SDL_LoadWAV(name.constData(), &wanted, &samples, &length)) return false;
  CloseCurrent();

  wanted.callback = nullptr;  // queued, not pulled
  // SDL converts to whatever the device plays.
  const SDL_AudioDeviceID device = audio->OpenDevice(wanted, nullptr, 0);
  if (device == 0) {
    SDL_FreeWAV(samples);
    return false;
  }
  if (SDL_QueueAudio(device, samples, length) != 0) {
    audio->CloseDevice(device);
    SDL_FreeWAV(samples);
    return false;
  }
  PlayingSound& s = Current();
  s.audio = std::move(audio);
  s.device = device;
  s.samples = samples;
  const int generation = ++s.generation;
  SDL_PauseAudioDevice(device, 0);

  // The device is closed a little after the sound's own length, unless a newer sound took over.
  const int bytesPerSecond = wanted.freq * wanted.channels * static_cast<int>(SDL_AUDIO_BITSIZE(wanted.format) / 8);
  const qint64 ms = bytesPerSecond > 0 ? static_cast<qint64>(length) * 1000 / bytesPerSecond : 0;
  if (auto* app = QCoreApplication::instance()) {
    QTimer::singleShot(static_cast<int>(ms) + 500, app, [generation] {
      if (Current().generation == generation) CloseCurrent();
    });
  }
  return true;
}

}  // namespace platform
