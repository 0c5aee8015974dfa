#pragma once
// What a media file holds, read with FFmpeg directly so that engine tests check the engine's
// output independently of the engine's own probe.
#include <QString>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

struct MediaFacts {
  bool opened = false;
  QString format;       // demuxer name, such as "avi" or "mov,mp4,m4a,3gp,3g2,mj2"
  double duration = 0;  // seconds
  QString videoCodec, audioCodec;
  QString videoTag;  // four characters, empty when the container stores none
  int width = 0, height = 0;
  AVRational frameRate{0, 1};
  AVRational displayAspect{0, 1};
  int videoFrames = 0;  // packets read, one per frame for the codecs used here
  int sampleRate = 0, channels = 0;
  double audioPeak = 0;  // largest |sample| / 32768 for 16-bit PCM audio, else 0
};

inline MediaFacts ReadMediaFacts(const QString& path) {
  MediaFacts f;
  AVFormatContext* ctx = nullptr;
  const QByteArray p = path.toUtf8();
  if (avformat_open_input(&ctx, p.constData(), nullptr, nullptr) < 0) return f;
  if (avformat_find_stream_info(ctx, nullptr) < 0) {
    avformat_close_input(&ctx);
    return f;
  }
  f.opened = true;
  f.format = ctx->iformat->name;
  f.duration = ctx->duration > 0 ? ctx->duration / double(AV_TIME_BASE) : 0;
  int v = -1, a = -1;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVCodecParameters* par = ctx->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && v < 0 &&
        !(ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      v = int(i);
      f.videoCodec = avcodec_get_name(par->codec_id);
      f.width = par->width;
      f.height = par->height;
      f.frameRate = ctx->streams[i]->r_frame_rate;
      if (par->codec_tag) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, par->codec_tag);
        f.videoTag = tag;
      }
      AVRational sar = av_guess_sample_aspect_ratio(ctx, ctx->streams[i], nullptr);
      if (sar.num <= 0) sar = AVRational{1, 1};
      av_reduce(&f.displayAspect.num, &f.displayAspect.den, int64_t(par->width) * sar.num,
                int64_t(par->height) * sar.den, 1 << 20);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && a < 0) {
      a = int(i);
      f.audioCodec = avcodec_get_name(par->codec_id);
      f.sampleRate = par->sample_rate;
      f.channels = par->ch_layout.nb_channels;
    }
  }
  const bool pcm16 = a >= 0 && (ctx->streams[a]->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE);
  AVPacket* pkt = av_packet_alloc();
  while (pkt && av_read_frame(ctx, pkt) >= 0) {
    if (pkt->stream_index == v) ++f.videoFrames;
    if (pcm16 && pkt->stream_index == a) {
      for (int i = 0; i + 1 < pkt->size; i += 2) {
        const int16_t s = int16_t(pkt->data[i] | (pkt->data[i + 1] << 8));
        f.audioPeak = qMax(f.audioPeak, qAbs(double(s)) / 32768.0);
      }
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return f;
}
