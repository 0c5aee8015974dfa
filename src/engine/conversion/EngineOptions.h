#pragma once
// The engine's option and notification records. Plain values, copied freely between threads.
#include <cstdint>
#include <limits>
#include <string>

namespace engine {

// "Not set" for a time field: the whole input is converted.
inline constexpr int64_t kTimeUnset = std::numeric_limits<int64_t>::min();

enum TOptionTargetType { ttIgnore, ttVCD, ttSVCD, ttDVD };
// ntAuto decides from the source's frame rate, falling back to TOutputOptions::NormDefault.
enum TOptionNormType { ntAuto, ntPAL, ntNTSC };

// Options of one input.
struct TInputOptions {
  std::string FileName;            // UTF-8 path
  std::string FileFormat;          // forced demuxer name; empty = detected
  int64_t TimeStart = kTimeUnset;  // microseconds
  int ProgramID = -1;
  std::string ExtOptions;
  int Tag = 0;
  void* Data = nullptr;
};

// Options of one output. Texts empty and numbers negative mean "not set": the encoder's
// and container's own defaults (or the disc target's) apply.
struct TOutputOptions {
  std::string FileName;    // UTF-8 output path
  std::string FileExt;     // extension (".mp4" or "mp4") used when the name gives no container
  std::string FileFormat;  // forced muxer name
  std::string AudioCodec;
  std::string AudioPreset;
  std::string AudioTag;
  std::string AudioLanguage;
  int AudioVolume = -1;  // 256 = unchanged
  int AudioChannels = -1;
  int AudioSampleRate = -1;  // Hz
  int AudioBitrate = -1;     // bit/s
  int AudioBitRateTolerance = -1;
  int AudioSyncMethod = 0;
  bool DisableAudio = false;
  std::string VideoCodec;
  std::string VideoPreset;       // "" or "libx264-default"
  std::string VideoTag;          // four-character codec tag
  std::string FrameRate;         // "25", "29.97", "30000/1001"
  std::string FrameSize;         // "320*240" (also "320x240")
  std::string FrameAspectRatio;  // "4:3", "16:9", "1.7777"
  int VideoBitrate = -1;         // bit/s
  bool DisableVideo = false;
  int CropTop = -1;
  int CropBottom = -1;
  int CropLeft = -1;
  int CropRight = -1;
  int VideoSyncMethod = -1;
  TOptionTargetType TargetType = ttIgnore;
  TOptionNormType NormType = ntAuto;
  TOptionNormType NormDefault = ntPAL;  // norm of an automatic target when the source does not decide it
  int PacketSize = -1;
  int MuxRate = -1;
  double MuxDelay = -1.0;           // seconds
  double MuxPreload = -1.0;         // seconds
  int64_t TimeStart = kTimeUnset;   // microseconds into the input
  int64_t TimeLength = kTimeUnset;  // microseconds of output
  int Tag = 0;
  void* Data = nullptr;
};

void ResetInputOptions(TInputOptions& o);
void ResetOutputOptions(TOutputOptions& o);

// Progress of one task, as the engine's progress notification carries it.
struct TProgressInfo {
  int32_t TaskIndex = -1;
  int32_t FileIndex = 0;
  int32_t FrameNumber = 0;
  int32_t FPS = 0;
  float Quality = 0;
  float BitRate = 0;            // bit/s
  int64_t CurrentSize = 0;      // bytes written
  int64_t CurrentDuration = 0;  // microseconds converted, from the input's start time
  int64_t TotalDuration = 0;    // microseconds, 0 or less when unknown
};

// End of one task (TaskIndex >= 0) or of the whole run (TaskIndex -1).
struct TTerminateInfo {
  int32_t TaskIndex = -1;
  bool Finished = false;
  bool Exception = false;
  std::string ExceptionMsg;
};

}  // namespace engine
