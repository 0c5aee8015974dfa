#pragma once
// Where a file's flashes and beeps fall, read with FFmpeg directly: a flash is the first picture
// of a run of bright ones, a beep the first loud sample after a quiet stretch. The fixtures that
// hold them (a white flash and a beep together, once a second) are made by the recipes below.
// Standard library and FFmpeg only, so that the benches use it too.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace sound_picture {

struct Marks {
  bool opened = false;
  std::vector<double> flashes;  // seconds, on the file's own time line
  std::vector<double> beeps;
};

namespace detail {

struct Decoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  ~Decoding() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    sws_freeContext(scaler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Mean brightness (0..255) of a picture, from a small grey copy.
inline double MeanLuma(Decoding& d, const AVFrame* f) {
  constexpr int kSide = 16;
  d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, AVPixelFormat(f->format), kSide, kSide,
                                  AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr);
  if (!d.scaler) return 0;
  uint8_t grey[kSide * kSide];
  uint8_t* planes[4] = {grey, nullptr, nullptr, nullptr};
  int strides[4] = {kSide, 0, 0, 0};
  sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, strides);
  double sum = 0;
  for (uint8_t v : grey) sum += v;
  return sum / (kSide * kSide);
}

// Calls `each(frame, seconds)` for every decoded frame of the file's best stream of `type`.
template <class Each>
bool DecodeStream(const std::string& path, AVMediaType type, Decoding& d, Each each) {
  if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(d.format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(d.format, type, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) return false;
  const AVStream* st = d.format->streams[index];
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0) return false;
  d.codec->pkt_timebase = st->time_base;
  if (avcodec_open2(d.codec, decoder, nullptr) < 0) return false;
  double next = 0;  // where a frame without a time follows on
  auto receive = [&] {
    while (avcodec_receive_frame(d.codec, d.frame) >= 0) {
      const int64_t ts = d.frame->best_effort_timestamp;
      const double t = ts != AV_NOPTS_VALUE ? ts * av_q2d(st->time_base) : next;
      next = t + (type == AVMEDIA_TYPE_AUDIO && d.frame->sample_rate > 0
                      ? double(d.frame->nb_samples) / d.frame->sample_rate
                      : 0);
      each(d.frame, t);
      av_frame_unref(d.frame);
    }
  };
  while (av_read_frame(d.format, d.packet) >= 0) {
    if (d.packet->stream_index == index && avcodec_send_packet(d.codec, d.packet) >= 0) receive();
    av_packet_unref(d.packet);
  }
  avcodec_send_packet(d.codec, nullptr);
  receive();
  return true;
}

}  // namespace detail

inline Marks ReadMarks(const std::string& path) {
  Marks m;
  detail::Decoding video;
  bool bright = false;
  const bool pictures = detail::DecodeStream(path, AVMEDIA_TYPE_VIDEO, video, [&](AVFrame* f, double t) {
    const bool now = detail::MeanLuma(video, f) > 128;
    if (now && !bright) m.flashes.push_back(t);
    bright = now;
  });

  detail::Decoding audio;
  double lastLoud = -std::numeric_limits<double>::infinity();
  std::vector<float> mono;
  const bool sound = detail::DecodeStream(path, AVMEDIA_TYPE_AUDIO, audio, [&](AVFrame* f, double t) {
    if (!audio.resampler) {
      AVChannelLayout layout = AV_CHANNEL_LAYOUT_MONO;
      if (swr_alloc_set_opts2(&audio.resampler, &layout, AV_SAMPLE_FMT_FLT, f->sample_rate, &f->ch_layout,
                              AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
          swr_init(audio.resampler) < 0)
        return;
    }
    mono.resize(size_t(f->nb_samples));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(mono.data())};
    const int n =
        swr_convert(audio.resampler, out, f->nb_samples, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    for (int i = 0; i < n; ++i) {
      if (std::fabs(mono[size_t(i)]) < 0.15f) continue;
      const double at = t + double(i) / f->sample_rate;
      if (at - lastLoud > 0.3) m.beeps.push_back(at);
      lastLoud = at;
    }
  });
  m.opened = pictures && sound;
  return m;
}

// Sound minus picture, in seconds, for each flash that has a beep within `window` seconds of it.
inline std::vector<double> SoundMinusPicture(const Marks& m, double window = 0.4) {
  std::vector<double> offsets;
  for (double flash : m.flashes) {
    for (double beep : m.beeps) {
      if (std::fabs(beep - flash) < window) {
        offsets.push_back(beep - flash);
        break;
      }
    }
  }
  return offsets;
}

// ffmpeg arguments (before the output path) for `seconds` of 160x120 H.264 at `rate` and AAC
// in an MP4, as a phone records: black, with a white flash and a 1 kHz beep together for 0.2 s
// at every whole second from the first. `dropped` leaves out frames at uneven steps, so that the
// picture's rate varies.
inline std::vector<std::string> FlashAndBeepArgs(const std::string& rate, int seconds, bool dropped) {
  const std::string d = std::to_string(seconds);
  std::string picture = "color=c=black:s=160x120:r=" + rate + ":d=" + d +
                        ",drawbox=c=white:t=fill:enable='gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)'";
  if (dropped) picture += ",select='not(eq(mod(n\\,7)\\,3))*not(eq(mod(n\\,11)\\,5))'";
  std::vector<std::string> args = {
      "-f",   "lavfi",   "-i",       picture,
      "-f",   "lavfi",   "-i",       "aevalsrc='0.6*sin(2*PI*1000*t)*gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)':s=48000:d=" + d,
      "-c:v", "libx264", "-pix_fmt", "yuv420p",
      "-c:a", "aac",     "-b:a",     "128k"};
  if (dropped) args.insert(args.end(), {"-fps_mode", "vfr"});
  return args;
}

// ffmpeg arguments (before the output path) for `seconds` of 426x240 MPEG-2 at 25 fps and MP2
// at 48 kHz, as a broadcast or a disc recorder writes them into a program or transport stream
// (where the sound's first packet comes before the picture's): a flash and a beep together at
// every whole second from the first. `soundFilter`, when given,
// is applied to the sound after it is made (a dropout cut out with aselect).
inline std::vector<std::string> MpegFlashAndBeepArgs(int seconds, const std::string& soundFilter = "") {
  const std::string d = std::to_string(seconds);
  std::string sound = "aevalsrc='0.6*sin(2*PI*1000*t)*gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)':s=48000:d=" + d;
  if (!soundFilter.empty()) sound += "," + soundFilter;
  // clang-format off
  return {"-f", "lavfi", "-i",
          "color=c=black:s=426x240:r=25:d=" + d + ",drawbox=c=white:t=fill:enable='gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)'",
          "-f", "lavfi", "-i", sound, "-c:v", "mpeg2video", "-q:v", "4", "-c:a", "mp2"};
  // clang-format on
}

// ffmpeg arguments (before the output path) for 4 s of 320x240 MPEG-4 at 25 fps and AAC in a
// Matroska file whose sound starts `lateBy` seconds after the picture (its first timestamp is
// there), or, with `pictureLate`, the other way round: one beep and one flash together, 0.52 s
// after the later stream starts.
inline std::vector<std::string> LateStartArgs(double lateBy, bool pictureLate = false) {
  const std::string early = std::to_string(lateBy + 0.52), late = "0.52";
  const std::string flash = pictureLate ? late : early, beep = pictureLate ? early : late;
  const std::vector<std::string> picture = {
      "-f", "lavfi", "-i",
      "color=c=black:s=320x240:r=25:d=" + std::to_string(pictureLate ? 4 - lateBy : 4) +
          ",drawbox=c=white:t=fill:enable='between(t\\," + flash + "\\," + flash + "+0.2)'"};
  const std::vector<std::string> sound = {"-f", "lavfi", "-i",
                                          "aevalsrc='0.6*sin(2*PI*1000*t)*between(t\\," + beep + "\\," + beep +
                                              "+0.2)':s=44100:d=" + std::to_string(pictureLate ? 4 : 4 - lateBy)};
  std::vector<std::string> args = {"-itsoffset", std::to_string(lateBy)};
  const std::vector<std::string>& first = pictureLate ? picture : sound;
  const std::vector<std::string>& second = pictureLate ? sound : picture;
  args.insert(args.end(), first.begin(), first.end());
  args.insert(args.end(), second.begin(), second.end());
  args.insert(args.end(), {"-map", pictureLate ? "0:v" : "1:v", "-map", pictureLate ? "1:a" : "0:a", "-c:v", "mpeg4",
                           "-q:v", "3", "-c:a", "aac"});
  return args;
}

}  // namespace sound_picture
