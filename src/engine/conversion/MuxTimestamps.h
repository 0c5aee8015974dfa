#pragma once
// Mending an encoded packet's times before the muxer sees them, as the ffmpeg tool does: inputs
// whose sound or picture times overlap a little (joined pieces, a stream whose sound format
// changes, damaged recordings) would otherwise have the muxer refuse the packet and fail the
// whole conversion. The mended times may be off by a tick; the output plays.
#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
}

namespace engine {

// `lastDts` is the decoding time of the stream's previous packet in the output (AV_NOPTS_VALUE
// before the first); it is updated. `strict`: the muxer wants strictly increasing times (its
// format lacks AVFMT_TS_NONSTRICT). Times in the output stream's time base.
void MendPacketTimes(AVPacket& packet, int64_t& lastDts, bool strict);

}  // namespace engine
