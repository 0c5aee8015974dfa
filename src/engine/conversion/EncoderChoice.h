#pragma once
// Which encoder and which picture and sound formats an output stream gets, as the ffmpeg
// command-line tool chooses them. Pure functions, any thread.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

// The encoder named by `requested` (through EncoderAlias), else `targetDefault`, else the
// muxer's own codec for `type`. Null when this FFmpeg has none; `name` says what was looked for.
const AVCodec* FindEncoder(const std::string& requested, const char* targetDefault, const AVOutputFormat* muxer,
                           const std::string& fileName, AVMediaType type, std::string& name);

// yuv420p whenever the encoder takes it (device players need 4:2:0), else the encoder's
// format closest to `source`.
AVPixelFormat ChoosePixelFormat(const AVCodec* encoder, AVPixelFormat source);

// The encoder's supported rate nearest to `rate`, within MPEG-4's limits.
AVRational FitFrameRate(const AVCodec* encoder, AVRational rate);

// The "aformat" filter's options that give the encoder what it takes: its sample formats,
// `sampleRate` or its rates, a default layout of `channels` or its layouts (0 = the source's).
std::string AudioFormatConstraints(const AVCodec* encoder, int sampleRate, int channels);

// "stereo", "5.1(side)": a layout as filter options name it.
std::string ChannelLayoutText(const AVChannelLayout& layout);

// The codec tag for `text` when the muxer files it under `codec`; 0 when it does not (the
// muxer would refuse it) or the text is no four-character tag.
unsigned AcceptedCodecTag(const std::string& text, const AVOutputFormat* muxer, AVCodecID codec);

}  // namespace engine
