#include "engine/conversion/MuxTimestamps.h"

#include <algorithm>

extern "C" {
#include <libavutil/avutil.h>
}

namespace engine {

void MendPacketTimes(AVPacket& packet, int64_t& lastDts, bool strict) {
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
}

}  // namespace engine
