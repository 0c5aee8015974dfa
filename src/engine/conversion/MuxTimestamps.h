#pragma once
// Mending an encoded packet's times before the muxer sees them, as the ffmpeg tool does: inputs
// whose sound or picture times overlap a little (joined pieces, a stream whose sound format
// changes, damaged recordings) would otherwise have the muxer refuse the packet and fail the
// whole conversion. The mended times may be off by a tick; the output plays.
//
// Sound goes further: a player plays a sound packet's samples from its time on, so a packet
// that starts before the one before it has ended is heard twice over or not at all. It starts
// where that one ends, or, when most of it falls on sound already written (a damaged file's
// time thrown back), it is left out; later sound keeps its own times, so sync holds.
#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

namespace engine {

// What an output stream's packets have written so far, in the stream's time base.
struct WrittenTimes {
  int64_t lastDts = AV_NOPTS_VALUE;   // the decoding time of the previous packet
  int64_t soundEnd = AV_NOPTS_VALUE;  // for sound: where the sound written ends
};

// `strict`: the muxer wants strictly increasing times (its format lacks AVFMT_TS_NONSTRICT);
// `sound`: the packet is a sound stream's. Updates `written`. False when the packet is to be
// left out.
bool MendPacketTimes(AVPacket& packet, WrittenTimes& written, bool strict, bool sound);

}  // namespace engine
