#pragma once
// Copies a media file packet by packet into a new one whose video stream carries a display
// matrix, as phone cameras write it; the pictures themselves stay as stored.
#include <QString>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

// `counterClockwise` degrees as av_display_rotation_set takes them; `mirror` flips the matrix
// horizontally as a front camera's files do. Returns an empty text on success, else the reason.
inline QString CopyWithDisplayMatrix(const QString& source, const QString& target, double counterClockwise,
                                     bool mirror = false) {
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  AVPacket* pkt = av_packet_alloc();
  QString error;
  const QByteArray src = source.toUtf8(), dst = target.toUtf8();
  auto fail = [&](const char* step, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    error = QString("%1: %2").arg(step, text);
  };
  int err = avformat_open_input(&in, src.constData(), nullptr, nullptr);
  if (err < 0) fail("open", err);
  if (error.isEmpty() && (err = avformat_find_stream_info(in, nullptr)) < 0) fail("stream info", err);
  if (error.isEmpty() && (err = avformat_alloc_output_context2(&out, nullptr, nullptr, dst.constData())) < 0)
    fail("output", err);
  for (unsigned i = 0; error.isEmpty() && i < in->nb_streams; ++i) {
    AVStream* st = avformat_new_stream(out, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar) < 0) {
      error = "stream copy";
      break;
    }
    st->codecpar->codec_tag = 0;
    st->time_base = in->streams[i]->time_base;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      auto* matrix =
          reinterpret_cast<int32_t*>(av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
      if (!matrix) {
        error = "side data";
        break;
      }
      av_display_rotation_set(matrix, counterClockwise);
      if (mirror) av_display_matrix_flip(matrix, 1, 0);
    }
  }
  if (error.isEmpty() && (err = avio_open(&out->pb, dst.constData(), AVIO_FLAG_WRITE)) < 0) fail("create", err);
  if (error.isEmpty() && (err = avformat_write_header(out, nullptr)) < 0) fail("header", err);
  while (error.isEmpty() && av_read_frame(in, pkt) >= 0) {
    av_packet_rescale_ts(pkt, in->streams[pkt->stream_index]->time_base, out->streams[pkt->stream_index]->time_base);
    pkt->pos = -1;
    if ((err = av_interleaved_write_frame(out, pkt)) < 0) fail("write", err);
    av_packet_unref(pkt);
  }
  if (error.isEmpty() && (err = av_write_trailer(out)) < 0) fail("trailer", err);
  av_packet_free(&pkt);
  if (out) {
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
  }
  avformat_close_input(&in);
  return error;
}
