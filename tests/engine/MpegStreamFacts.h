#pragma once
// The fixed fields of an MPEG program stream and of its video's sequence header, read from the
// bytes, so that the values a disc target sets can be checked exactly.
#include <QByteArray>
#include <QFile>
#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

struct MpegStreamFacts {
  bool read = false;
  qint64 size = 0;
  int packSize = 0;              // the distance of the first two pack headers
  bool allPacksAligned = false;  // every pack of packSize bytes starts with a pack header
  int64_t muxRate = 0;           // bit/s, from the first pack header
  bool navigationPacks = false;  // private stream 2 (DVD navigation) present
  int64_t videoBitRate = 0;      // bit/s, from the sequence header
  int64_t vbvBufferBits = 0;     // from the sequence header
  int firstGopPictures = 0;      // pictures between the first two GOP headers
};

inline MpegStreamFacts ReadMpegStreamFacts(const QString& path) {
  MpegStreamFacts f;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return f;
  const QByteArray data = file.readAll();
  f.size = data.size();
  f.navigationPacks = data.contains(QByteArray("\x00\x00\x01\xBF", 4));
  const QByteArray pack("\x00\x00\x01\xBA", 4);
  if (!data.startsWith(pack)) return f;
  const auto byte = [&](qsizetype i) { return i < data.size() ? uint8_t(data[i]) : uint8_t(0); };
  f.packSize = int(data.indexOf(pack, 4));
  if (f.packSize <= 0) return f;
  f.allPacksAligned = data.size() % f.packSize == 0;
  for (qsizetype at = 0; f.allPacksAligned && at < data.size(); at += f.packSize)
    f.allPacksAligned = data.mid(at, 4) == pack;
  // Rate in units of 50 bytes/s: MPEG-2 packs keep it in bytes 10-12, MPEG-1 packs in 9-11.
  int64_t units = 0;
  if ((byte(4) >> 6) == 1)
    units = (int64_t(byte(10)) << 14) | (byte(11) << 6) | (byte(12) >> 2);
  else
    units = (int64_t(byte(9) & 0x7f) << 15) | (byte(10) << 7) | (byte(11) >> 1);
  f.muxRate = units * 50 * 8;

  // The video elementary stream, gathered from its packets.
  QByteArray video;
  AVFormatContext* ctx = nullptr;
  const QByteArray p = path.toUtf8();
  if (avformat_open_input(&ctx, p.constData(), nullptr, nullptr) < 0) return f;
  AVPacket* pkt = av_packet_alloc();
  while (pkt && av_read_frame(ctx, pkt) >= 0) {
    if (ctx->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      video.append(reinterpret_cast<const char*>(pkt->data), pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  const qsizetype seq = video.indexOf(QByteArray("\x00\x00\x01\xB3", 4));
  if (seq < 0 || seq + 12 > video.size()) return f;
  const auto v = [&](qsizetype i) { return uint8_t(video[seq + 4 + i]); };
  f.videoBitRate = ((int64_t(v(4)) << 10) | (v(5) << 2) | (v(6) >> 6)) * 400;
  f.vbvBufferBits = (int64_t((v(6) & 0x1f) << 5) | (v(7) >> 3)) * 16 * 1024;
  const QByteArray gop("\x00\x00\x01\xB8", 4), picture("\x00\x00\x01\x00", 4);
  const qsizetype gop1 = video.indexOf(gop), gop2 = gop1 < 0 ? -1 : video.indexOf(gop, gop1 + 4);
  for (qsizetype at = video.indexOf(picture, gop1); gop2 > 0 && at >= 0 && at < gop2;
       at = video.indexOf(picture, at + 4))
    ++f.firstGopPictures;
  f.read = true;
  return f;
}
