#pragma once
// Telling a complete input from one that ended early (a cut-off download, a copy broken off):
// a truncated file reads to its end without an error, so only the times really read, held
// against the lengths the file states, show what is missing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// Times in microseconds from the input's start.
struct StreamExtent {
  int64_t readEnd = 0;    // where the last packet read ends; 0 when none was read
  int64_t statedEnd = 0;  // where the stream says it ends; 0 or less when it says nothing
};

struct EarlyEnd {
  int64_t read = 0;
  int64_t expected = 0;
};

// How far short of a stated end a complete file may stop: a last frame without a duration,
// audio priming and padding, a stated length rounded to the container's ticks.
int64_t EarlyEndTolerance(int64_t expected);

// The input ended early when a converted stream stopped short of its own stated end by more
// than the tolerance. A stream that states no end of its own is held to the file's: the last
// time read of any stream (converted or not) against the container's length, so that sound
// ending before the picture is no loss. Gives the largest shortfall, or nothing.
std::optional<EarlyEnd> FindEarlyEnd(const std::vector<StreamExtent>& converted, const StreamExtent& wholeFile);

// Where `stream` says it ends, in microseconds from the input's start (`inputOffset` is added to
// the stream's own times to make the input start at 0); 0 when it says nothing. AVI states each
// stream's length in its header in the stream's own ticks, empty (dropped-frame) entries
// included, and the demuxer shortens the duration of a cut file to what is there; the header's
// length is taken then. Matroska states a track's length only as a tag, which is taken before
// the length FFmpeg fills in from the whole file's.
int64_t StatedStreamEnd(const AVFormatContext* input, const AVStream* stream, int64_t inputOffset);

// The length of the sound a WAVE file's header states, in microseconds; 0 when the file is no
// WAVE file or its header states none (one written before the length was known, an RF64 file).
// The demuxer takes the header's length only when the file holds all of it, and otherwise
// guesses the length from the file's size, which is no measure of what is missing.
int64_t StatedWaveLength(const std::string& path);

// The end of a packet's time in microseconds from the input's start; nothing without a timestamp.
std::optional<int64_t> PacketEnd(const AVPacket& packet, const AVStream* stream, int64_t inputOffset);

// How far a stream is read after `packet`, from `readEnd` before it: to the end of the packet's
// time, or, for a packet without one (its broken time was dropped, and it is converted by the
// stream's rhythm), on by its length: what was read is measured as it is converted.
int64_t ReadEndAfter(int64_t readEnd, const AVPacket& packet, const AVStream* stream, int64_t inputOffset);

}  // namespace engine
