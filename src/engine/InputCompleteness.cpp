/*
 * Checks whether an input was read as far as it claims to reach. StatedStreamEnd and PacketEnd
 * turn stream headers and packets into microsecond times shifted by the input offset. FindEarlyEnd
 * compares each converted stream's read end with its stated end, or with the whole file's when the
 * stream states none, and keeps the largest shortfall that exceeds the tolerance.
 */
#include "engine/InputCompleteness.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/parseutils.h>
}

namespace engine {

// The allowed shortfall is half a second or a twentieth of the expected length, whichever is
// larger: 60 s expected allows 3 s, while 4 s expected allows 0.5 s.
int64_t EarlyEndTolerance(int64_t expected) { return std::max<int64_t>(500000, expected / 20); }

std::optional<EarlyEnd> FindEarlyEnd(const std::vector<StreamExtent>& converted, const StreamExtent& wholeFile) {
  std::optional<EarlyEnd> worst;
  auto judge = [&worst](int64_t read, int64_t expected) {
    // An expected end of 0 or less means unknown, and such an end is never judged.
    if (expected <= 0 || read + EarlyEndTolerance(expected) >= expected) return;
    if (!worst || expected - read > worst->expected - worst->read) worst = EarlyEnd{read, expected};
  };
  for (const StreamExtent& s : converted) {
    if (s.statedEnd > 0) {
      judge(s.readEnd, s.statedEnd);
    } else {
      judge(wholeFile.readEnd, wholeFile.statedEnd);
    }
  }
  return worst;
}

int64_t StatedStreamEnd(const AVFormatContext* input, const AVStream* stream, int64_t inputOffset) {
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const int64_t startOffset = stream->start_time != AV_NOPTS_VALUE ? inputOffset : 0;
  int64_t ticks = stream->duration != AV_NOPTS_VALUE && stream->duration > 0 ? stream->duration : 0;
  // For AVI, the frame count is used instead when it is larger than the stated duration.
  if (std::strcmp(input->iformat->name, "avi") == 0) ticks = std::max(ticks, stream->nb_frames);
  // The input offset is added only when the stream has its own start time, because otherwise the
  // start is taken as 0.
  if (ticks > 0) return av_rescale_q(start + ticks, stream->time_base, AV_TIME_BASE_Q) + startOffset;
  const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "DURATION", nullptr, 0);
  int64_t tagged = 0;
  // With a duration flag of 1, av_parse_time reads the tag as a duration in microseconds.
  if (tag && av_parse_time(&tagged, tag->value, 1) >= 0 && tagged > 0) return tagged + inputOffset;
  return 0;
}

std::optional<int64_t> PacketEnd(const AVPacket& packet, const AVStream* stream, int64_t inputOffset) {
  const int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  // A negative packet duration counts as zero, so the end is then the packet's own time.
  return av_rescale_q(ts + std::max<int64_t>(packet.duration, 0), stream->time_base, AV_TIME_BASE_Q) + inputOffset;
}

}  // namespace engine
