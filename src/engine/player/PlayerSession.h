#pragma once
// One open file of the preview player: the input and its decoders, and the state the owner
// thread and the player thread share while it plays.
//
// Threads: the owner thread creates the session and starts its player thread. The player thread
// alone opens the input (OpenSessionInput) and then alone uses the input and the decoders, but
// that the picture's decoder goes to a thread of its own while the file plays (PictureDecoder);
// the owner reads their sizes only after the open has been reported and before it says go. Every
// member from `mutex` down to `thread` is shared and read or written only under `mutex`, except
// the two atomics.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/common/AvHandles.h"
#include "engine/player/PlaybackClock.h"

namespace engine {

enum class OpenState { Opening, Opened, Failed };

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
  // The screen the picture is fitted into; set by the owner before it says go, then unchanged.
  int screenWidth = 0;
  int screenHeight = 0;

  // Shared between the owner thread and the player thread.
  std::mutex mutex;
  std::condition_variable changed;
  OpenState openState = OpenState::Opening;
  std::string openError;
  bool go = false;  // the owner took the opened file: play it
  bool stop = false;
  bool paused = false;
  uint64_t resumes = 0;
  // Held from a seek until the first frame after it is shown; follows the sound while sound flows.
  PlaybackClock clock;
  bool seekPending = false;
  int64_t seekTarget = 0;
  uint64_t seeksRequested = 0;
  uint64_t seeksServed = 0;
  bool ended = false;                 // the player thread has left its loop, after a stop or a failure
  std::atomic<bool> stopFlag{false};  // read by FFmpeg's interrupt callback
  std::atomic<bool> soundOpen{false};

  std::thread thread;

  int64_t PositionLocked() const { return clock.Position(paused); }
};

// Opens the session's file (a regular file only) and a decoder for its first picture and first
// sound stream; false with `error`. Player thread.
bool OpenSessionInput(PlayerSession& s, std::string& error);

// "Playing <file> failed: <what>", the message a failure while playing is reported with.
std::string PlayerFailureText(const std::string& fileName, const char* what);

}  // namespace engine
