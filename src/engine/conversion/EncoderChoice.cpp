/*
 * Chooses an output stream's encoder and formats from what the encoder declares and what the muxer
 * supports. Lists that FFmpeg leaves null mean the encoder states no limit, and the source's or
 * request's value is kept. AudioFormatConstraints turns the audio limits into an "aformat" option
 * string. AcceptedCodecTag checks a user's four-character tag against the muxer's tag tables.
 */
#include "engine/conversion/EncoderChoice.h"

#include "engine/conversion/OutputSettings.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace engine {

const AVCodec* FindEncoder(const std::string& requested, const char* targetDefault, const AVOutputFormat* muxer,
                           const std::string& fileName, AVMediaType type, std::string& name) {
  // A requested name goes through EncoderAlias first. The target's default comes next, and an
  // empty name means the muxer decides.
  name = !requested.empty() ? EncoderAlias(requested) : targetDefault ? targetDefault : "";
  const AVCodec* codec = nullptr;
  if (!name.empty()) {
    codec = avcodec_find_encoder_by_name(name.c_str());
  } else {
    // Guessed from the muxer and the file name's extension for this media type.
    const AVCodecID id = av_guess_codec(muxer, nullptr, fileName.c_str(), nullptr, type);
    codec = avcodec_find_encoder(id);
    // The codec id's name is reported even when no encoder for it exists, so the caller can say
    // what was missing.
    name = avcodec_get_name(id);
  }
  // A name that belongs to an encoder of another media type gives null as well.
  return codec && codec->type == type ? codec : nullptr;
}

AVPixelFormat ChoosePixelFormat(const AVCodec* encoder, AVPixelFormat source) {
  // A null list means the encoder declares no pixel formats, so the source's format is kept.
  if (!encoder->pix_fmts) return source;
  for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
    // yuv420p wins whenever it is listed, whatever the source is.
    if (*p == AV_PIX_FMT_YUV420P) return AV_PIX_FMT_YUV420P;
  }
  return avcodec_find_best_pix_fmt_of_list(encoder->pix_fmts, source, 0, nullptr);
}

AVRational FitFrameRate(const AVCodec* encoder, AVRational rate) {
  if (encoder->supported_framerates) {
    // The list ends with {0, 0}, and the nearest entry in it replaces the rate.
    rate = encoder->supported_framerates[av_find_nearest_q_idx(rate, encoder->supported_framerates)];
  }
  // Keeps numerator and denominator within 65535 for MPEG-4, approximating where needed;
  // 30000/1001 is already within that and stays as it is.
  if (encoder->id == AV_CODEC_ID_MPEG4) av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
  return rate;
}

std::string ChannelLayoutText(const AVChannelLayout& layout) {
  char buf[128] = {};
  // A failed description gives an empty text, which the constraints leave out.
  if (av_channel_layout_describe(&layout, buf, sizeof buf) < 0) return {};
  return buf;
}

namespace {

// Appends one more alternative to a "|"-separated list of FFmpeg option values.
void AppendAlternative(std::string& list, const std::string& value) {
  if (!list.empty()) list += '|';
  list += value;
}

}  // namespace

std::string AudioFormatConstraints(const AVCodec* encoder, int sampleRate, int channels) {
  std::string formats, rates, layouts;
  if (encoder->sample_fmts) {
    for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
      AppendAlternative(formats, av_get_sample_fmt_name(*f));
    }
  }
  // A set rate replaces the encoder's list entirely.
  if (sampleRate > 0) {
    rates = std::to_string(sampleRate);
  } else if (encoder->supported_samplerates) {
    // supported_samplerates ends with 0.
    for (const int* r = encoder->supported_samplerates; *r; ++r) AppendAlternative(rates, std::to_string(*r));
  }
  if (channels > 0) {
    AVChannelLayout l{};
    // The default layout for that count, so 2 channels gives "stereo".
    av_channel_layout_default(&l, channels);
    layouts = ChannelLayoutText(l);
    av_channel_layout_uninit(&l);
  } else if (encoder->ch_layouts) {
    // ch_layouts ends with an entry of zero channels.
    for (const AVChannelLayout* l = encoder->ch_layouts; l->nb_channels; ++l) {
      AppendAlternative(layouts, ChannelLayoutText(*l));
    }
  }
  std::string options;
  for (const auto& [key, values] : {std::pair<const char*, const std::string&>{"sample_fmts", formats},
                                    {"sample_rates", rates},
                                    {"channel_layouts", layouts}}) {
    // Empty lists are left out, and the rest join with ':', as in
    // "sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo".
    if (values.empty()) continue;
    if (!options.empty()) options += ':';
    options.append(key).append("=").append(values);
  }
  return options;
}

unsigned AcceptedCodecTag(const std::string& text, const AVOutputFormat* muxer, AVCodecID codec) {
  const unsigned tag = CodecTagFromText(text);
  if (!tag) return 0;
  // A tag that the muxer's tables file under another codec is refused, and a muxer without tables
  // accepts any tag.
  if (muxer->codec_tag && av_codec_get_id(muxer->codec_tag, tag) != codec) return 0;
  return tag;
}

}  // namespace engine
