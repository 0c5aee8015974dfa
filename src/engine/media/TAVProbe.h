#pragma once
// Reads a media file's stream information without decoding it. Used on worker threads when
// files are added (ParallelProbe) and by the engine; one thread owns each instance.
#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

struct TFileStreamInfo {
  int64_t Duration = 0;   // microseconds, 0 or less when the file does not tell it
  int64_t StartTime = 0;  // microseconds, 0 when unknown
  int64_t BitRate = 0;    // bit/s, 0 when unknown
  int AudioStreams = 0;   // decodable audio streams
  int VideoStreams = 0;   // decodable video streams (cover art excluded)
  int VideoWidth = 0;     // the first such stream's picture, 0 when it does not tell
  int VideoHeight = 0;
  double VideoFrameRate = 0;  // frames per second, 0 when unknown
  std::string FormatName;     // demuxer name, such as "mov,mp4,m4a,3gp,3g2,mj2"
};

class TAVProbe {
 public:
  // True when `path` opens as a media file holding at least one decodable audio or video
  // stream. `format` forces a demuxer; empty detects it. On false, LastErrMsg says why.
  // `cancelled`, when given, may be set by another thread to break the reading off.
  bool LoadFile(const std::string& path, const std::string& format, const std::atomic<bool>* cancelled = nullptr);

  TFileStreamInfo FileStreamInfo;
  int64_t FileSize = 0;  // bytes
  // The file and forced format of the last LoadFile when it returned true; empty otherwise. Lets
  // the engine take the file over without reading it again.
  std::string FileName;
  std::string FileFormat;
  std::string LastErrMsg;
};

}  // namespace engine
