#include "engine/conversion/MuxTimestamps.h"

#include <algorithm>

namespace engine {

namespace {

// Times rounded into the output's time base may overlap by this much without any sound lost.
constexpr int64_t kRoundingTicks = 2;

}  // namespace

bool MendPacketTimes(AVPacket& packet, WrittenTimes& written, bool strict, bool sound) {
  if (sound && packet.pts != AV_NOPTS_VALUE && written.soundEnd != AV_NOPTS_VALUE) {
    const int64_t overlap = written.soundEnd - packet.pts;
    if (overlap > kRoundingTicks) {
      if (packet.duration > 0 && overlap * 2 > packet.duration) return false;
      packet.pts += overlap;
      if (packet.dts != AV_NOPTS_VALUE) packet.dts += overlap;
    }
  }
  int64_t& lastDts = written.lastDts;
  if (packet.dts != AV_NOPTS_VALUE && packet.pts != AV_NOPTS_VALUE && packet.dts > packet.pts) {
    // Neither time can be right: the middle one of the two and the next free tick is the guess.
    const int64_t next = lastDts == AV_NOPTS_VALUE ? packet.pts : lastDts + 1;
    const int64_t middle = packet.pts + packet.dts + next - std::min({packet.pts, packet.dts, next}) -
                           std::max({packet.pts, packet.dts, next});
    packet.pts = packet.dts = middle;
  }
  if (packet.dts != AV_NOPTS_VALUE && lastDts != AV_NOPTS_VALUE) {
    const int64_t least = lastDts + (strict ? 1 : 0);
    if (packet.dts < least) {
      if (packet.pts != AV_NOPTS_VALUE && packet.pts >= packet.dts) packet.pts = std::max(packet.pts, least);
      packet.dts = least;
    }
  }
  if (packet.dts != AV_NOPTS_VALUE) lastDts = packet.dts;
  if (sound && packet.pts != AV_NOPTS_VALUE) {
    const int64_t end = packet.pts + std::max<int64_t>(packet.duration, 0);
    written.soundEnd = written.soundEnd == AV_NOPTS_VALUE ? end : std::max(written.soundEnd, end);
  }
  return true;
}

}  // namespace engine
