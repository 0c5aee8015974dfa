/*
 * Works out whether an input was read to its end, with all times in microseconds from the input's
 * start. A stream's stated end comes from its DURATION tag, or from its start time plus its
 * duration (for AVI, the header's frame count if larger); a WAVE file's comes from the header
 * chunks before its sound. The read end grows packet by packet through ReadEndAfter, and never
 * moves back. FindEarlyEnd then holds each converted stream's read end against its stated end, or
 * against the whole file's, allowing EarlyEndTolerance.
 */
#include "engine/media/InputCompleteness.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/parseutils.h>
}

namespace engine {

// Half a second or a twentieth, whichever is larger: 60,000,000 expected gives 3,000,000;
// 5,000,000 gives 500,000, not 250,000.
int64_t EarlyEndTolerance(int64_t expected) { return std::max<int64_t>(500000, expected / 20); }

std::optional<EarlyEnd> FindEarlyEnd(const std::vector<StreamExtent>& converted, const StreamExtent& wholeFile) {
  std::optional<EarlyEnd> worst;
  auto judge = [&worst](int64_t read, int64_t expected) {
    // With 60 s expected, 58 s read passes (58 + 3 ≥ 60), while 50 s read is a 10 s shortfall.
    if (expected <= 0 || read + EarlyEndTolerance(expected) >= expected) return;
    // Only the largest shortfall is kept.
    if (!worst || expected - read > worst->expected - worst->read) worst = EarlyEnd{read, expected};
  };
  for (const StreamExtent& s : converted) {
    if (s.statedEnd > 0) {
      judge(s.readEnd, s.statedEnd);
    } else {
      // Each stream without its own end repeats the same whole-file comparison, which gives the
      // same result each time.
      judge(wholeFile.readEnd, wholeFile.statedEnd);
    }
  }
  return worst;
}

int64_t StatedStreamEnd(const AVFormatContext* input, const AVStream* stream, int64_t inputOffset) {
  // The track's own word first: where a container states a stream's length only as a tag,
  // FFmpeg fills the stream's length in from the whole file's.
  const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "DURATION", nullptr, 0);
  int64_t tagged = 0;
  // The tag is parsed as a duration, so it is already in microseconds and needs only the offset.
  if (tag && av_parse_time(&tagged, tag->value, 1) >= 0 && tagged > 0) return tagged + inputOffset;
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const int64_t startOffset = stream->start_time != AV_NOPTS_VALUE ? inputOffset : 0;
  int64_t ticks = stream->duration != AV_NOPTS_VALUE && stream->duration > 0 ? stream->duration : 0;
  if (std::strcmp(input->iformat->name, "avi") == 0) ticks = std::max(ticks, stream->nb_frames);
  // Example: time base 1/25, start 0 and 250 ticks give 10,000,000.
  if (ticks > 0) return av_rescale_q(start + ticks, stream->time_base, AV_TIME_BASE_Q) + startOffset;
  return 0;
}

namespace {

// Each byte goes through unsigned char, so bytes of 0x80 and up are not sign-extended.
uint32_t LittleEndian32(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

uint16_t LittleEndian16(const char* p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

}  // namespace

int64_t StatedWaveLength(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, 12> riff{};
  if (!file.read(riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
      std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
    return 0;
  }
  // Samples per second and bytes per sample frame from "fmt ", the sample count of a compressed
  // format from "fact"; the chunks before "data" are read, the sound itself is not.
  uint32_t sampleRate = 0, bytesPerSecond = 0, blockAlign = 0, factSamples = 0;
  uint16_t formatTag = 0;
  // Gives up with 0 after 64 chunks without "data".
  for (int chunks = 0; chunks < 64; ++chunks) {
    std::array<char, 8> head{};
    if (!file.read(head.data(), head.size())) return 0;
    const uint32_t size = LittleEndian32(head.data() + 4);
    if (std::memcmp(head.data(), "data", 4) == 0) {
      // 0 and all ones are what writers put there while the length is not known yet.
      if (size == 0 || size == UINT32_MAX || sampleRate == 0) return 0;
      constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
      if ((formatTag == kPcm || formatTag == kFloat || formatTag == kExtensible) && blockAlign > 0) {
        // Sample frames are bytes over blockAlign: 1,764,000 bytes at blockAlign 4 and 44100 Hz
        // are 441,000 frames, 10,000,000.
        return av_rescale(size / blockAlign, AV_TIME_BASE, sampleRate);
      }
      // A compressed format counts by the "fact" samples, and otherwise by the byte rate.
      if (factSamples > 0) return av_rescale(factSamples, AV_TIME_BASE, sampleRate);
      return bytesPerSecond > 0 ? av_rescale(size, AV_TIME_BASE, bytesPerSecond) : 0;
    }
    if (std::memcmp(head.data(), "fmt ", 4) == 0 && size >= 16) {
      std::array<char, 16> fmt{};
      if (!file.read(fmt.data(), fmt.size())) return 0;
      formatTag = LittleEndian16(fmt.data());
      sampleRate = LittleEndian32(fmt.data() + 4);
      bytesPerSecond = LittleEndian32(fmt.data() + 8);
      blockAlign = LittleEndian16(fmt.data() + 12);
      // Skips the rest of a longer "fmt " chunk and its pad byte.
      file.seekg(static_cast<std::streamoff>(size - fmt.size() + (size & 1)), std::ios::cur);
    } else if (std::memcmp(head.data(), "fact", 4) == 0 && size >= 4) {
      std::array<char, 4> fact{};
      if (!file.read(fact.data(), fact.size())) return 0;
      factSamples = LittleEndian32(fact.data());
      file.seekg(static_cast<std::streamoff>(size - fact.size() + (size & 1)), std::ios::cur);
    } else {
      file.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);  // chunks are padded to even sizes
    }
    // A failed read or seek in this chunk ends the search with 0.
    if (!file) return 0;
  }
  return 0;
}

std::optional<int64_t> PacketEnd(const AVPacket& packet, const AVStream* stream, int64_t inputOffset) {
  const int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  // The end is the timestamp plus the duration, a negative duration counting as 0.
  return av_rescale_q(ts + std::max<int64_t>(packet.duration, 0), stream->time_base, AV_TIME_BASE_Q) + inputOffset;
}

int64_t ReadEndAfter(int64_t readEnd, const AVPacket& packet, const AVStream* stream, int64_t inputOffset) {
  if (const std::optional<int64_t> end = PacketEnd(packet, stream, inputOffset)) return std::max(readEnd, *end);
  if (packet.duration <= 0) return readEnd;
  // A packet without a timestamp moves the end on by its duration alone.
  return readEnd + av_rescale_q(packet.duration, stream->time_base, AV_TIME_BASE_Q);
}

}  // namespace engine
