#include "engine/common/SdlAudio.h"

#include <mutex>

namespace engine {

namespace {

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
int users = 0;  // under Mutex()

}  // namespace

SdlAudioUse::SdlAudioUse() {
  std::lock_guard lock(Mutex());
  if (users == 0) {
    // Without this SDL takes SIGINT and SIGTERM for a quit event that nobody here reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  }
  ++users;
  ok_ = true;
}

SdlAudioUse::~SdlAudioUse() {
  if (!ok_) return;
  std::lock_guard lock(Mutex());
  if (--users > 0) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Nothing of SDL is in use any more: its remaining global state goes too.
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

SDL_AudioDeviceID SdlAudioUse::OpenDevice(const SDL_AudioSpec& wanted, SDL_AudioSpec* obtained, int allowedChanges) {
  if (!ok_) return 0;
  std::lock_guard lock(Mutex());
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, obtained, allowedChanges);
}

void SdlAudioUse::CloseDevice(SDL_AudioDeviceID device) {
  if (!ok_ || device == 0) return;
  std::lock_guard lock(Mutex());
  SDL_CloseAudioDevice(device);
}

int SdlAudioUsers() {
  std::lock_guard lock(Mutex());
  return users;
}

}  // namespace engine
