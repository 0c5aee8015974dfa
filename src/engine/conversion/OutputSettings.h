#pragma once
// Reading the option texts of an output and the fixed values of the disc targets, the way
// the ffmpeg command-line tool reads the same options. Pure functions, any thread.
#include <string>

#include "engine/conversion/EngineOptions.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

namespace engine {

// "320*240" or "320x240": true with both positive.
bool ParseFrameSize(const std::string& text, int& width, int& height);

// "25", "25.00", "29.97" (30000/1001), "23.97"/"23.98" (24000/1001), "30000/1001": true when positive.
bool ParseFrameRate(const std::string& text, AVRational& rate);

// Display aspect "4:3", "16:9", "37:20" or a decimal such as "1.7778": true when positive.
bool ParseAspect(const std::string& text, AVRational& aspect);

// The muxer for `out`: a forced format name, else the disc target, else the output
// name's extension, else FileExt. Null with `error` set when none is found.
const AVOutputFormat* ChooseMuxer(const TOutputOptions& out, std::string& error);

// The encoder to use for a requested name that this FFmpeg lacks under that name.
std::string EncoderAlias(const std::string& requested);

// What a disc target sets, as the command-line tool's -target does.
struct DiscTargetSettings {
  TOptionTargetType target = ttIgnore;
  TOptionNormType norm = ntPAL;  // PAL or NTSC, decided
  const char* muxer = nullptr;
  const char* videoEncoder = nullptr;
  const char* audioEncoder = nullptr;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  int gopSize = 0;
  int64_t videoBitrate = 0;
  int64_t maxRate = 0;
  int64_t minRate = 0;
  int bufferSize = 0;
  bool scanOffset = false;  // SVCD scan offset user data
  bool forceYuv420p = false;
  int64_t audioBitrate = 0;
  int sampleRate = 0;
  int channels = 0;  // 0 = the source's
  int packetSize = 0;
  int muxRate = 0;      // bit/s, 0 = the muxer's own
  double preload = -1;  // seconds, negative = the muxer's own
};
DiscTargetSettings DiscTarget(TOptionTargetType target, TOptionNormType norm);

// PAL or NTSC for a target: `requested` when it is not automatic; otherwise decided from the
// source's frame rate (25 gives PAL, 29.97 and 23.976 give NTSC), else `fallback`.
TOptionNormType DecideNorm(TOptionNormType requested, AVRational sourceRate, TOptionNormType fallback);

// Four characters to a codec tag; 0 when the text is not four characters.
unsigned CodecTagFromText(const std::string& text);

}  // namespace engine
