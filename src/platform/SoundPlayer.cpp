#include "platform/SoundPlayer.h"

#include <SDL.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace platform {
namespace {

// The sound that plays now: its device and its samples, freed once it has ended.
struct PlayingSound {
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
  if (s.device != 0) SDL_CloseAudioDevice(s.device);
  if (s.samples) SDL_FreeWAV(s.samples);
  s.device = 0;
  s.samples = nullptr;
}

bool AudioReady() {
  static bool ready = [] {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // The subsystem ends with the program, after the last sound was closed.
    if (auto* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
        CloseCurrent();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      });
    }
    return true;
  }();
  return ready;
}

}  // namespace

bool PlayWaveAsync(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  if (!AudioReady()) return false;
  SDL_AudioSpec wanted{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  const QByteArray name = QFile::encodeName(path);
  if (!SDL_LoadWAV(name.constData(), &wanted, &samples, &length)) return false;

  CloseCurrent();
  wanted.callback = nullptr;  // queued, not pulled
  // SDL converts to whatever the device plays.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    SDL_FreeWAV(samples);
    return false;
  }
  if (SDL_QueueAudio(device, samples, length) != 0) {
    SDL_CloseAudioDevice(device);
    SDL_FreeWAV(samples);
    return false;
  }
  PlayingSound& s = Current();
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
