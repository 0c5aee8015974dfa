#pragma once
// The one owner of SDL's global state, for everything in the program that makes sound (the
// preview player and the completion sound). SDL's own start and end of its audio subsystem are
// not safe to call from several threads at once, so every use goes through here: one lock, one
// count of users. SDL starts with the first user and ends completely with the last, and it is
// told never to install signal handlers, so that a signal ends the program as it would without
// sound.
//
// Threads: any thread; a use and the devices it opened belong to the thread that made them.
#include <SDL.h>

namespace engine {

class SdlAudioUse {
 public:
  SdlAudioUse();
  ~SdlAudioUse();
  SdlAudioUse(const SdlAudioUse&) = delete;
  SdlAudioUse& operator=(const SdlAudioUse&) = delete;

  // False when SDL's audio could not be started; then nothing else here does anything.
  bool ok() const { return ok_; }
  // SDL_OpenAudioDevice on the default device, under the shared lock; 0 when it fails.
  SDL_AudioDeviceID OpenDevice(const SDL_AudioSpec& wanted, SDL_AudioSpec* obtained, int allowedChanges);
  void CloseDevice(SDL_AudioDeviceID device);

 private:
  bool ok_ = false;
};

// How many uses hold SDL's audio now.
int SdlAudioUsers();

}  // namespace engine
