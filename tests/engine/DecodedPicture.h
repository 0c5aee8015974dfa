#pragma once
// A video picture of a file as the file stores it, decoded with FFmpeg directly, so that
// tests and benchmarks look at what a player would show. Standard library only.
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

struct Picture {
  int width = 0, height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;  // RGB24 or GRAY8
  std::vector<uint8_t> bytes;              // rows without padding, then some spare bytes
  bool hasDisplayMatrix = false;           // the stream states a display matrix
  int channels() const { return format == AV_PIX_FMT_RGB24 ? 3 : 1; }
  const uint8_t* at(int x, int y) const { return bytes.data() + (size_t(y) * width + x) * channels(); }
};

enum class WhichPicture { First, Last };

// The first or the last picture, converted to `format` at `width` x `height` (0: its own size)
// with a bicubic scale where the size differs. An empty picture when it cannot be read.
inline Picture ReadPicture(const std::string& path, WhichPicture which, AVPixelFormat format = AV_PIX_FMT_RGB24,
                           int width = 0, int height = 0) {
  Picture picture;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return picture;
  const int index = avformat_find_stream_info(ctx, nullptr) < 0
                        ? -1
                        : av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVCodecContext* dec = nullptr;
  if (index >= 0) {
    const AVStream* st = ctx->streams[index];
    picture.hasDisplayMatrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr) != nullptr;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (dec && (avcodec_parameters_to_context(dec, st->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0))
      avcodec_free_context(&dec);
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  AVFrame* received = av_frame_alloc();
  bool got = false;
  while (dec && received && !(got && which == WhichPicture::First)) {
    const int read = av_read_frame(ctx, pkt);
    if (read >= 0 && pkt->stream_index != index) {
      av_packet_unref(pkt);
      continue;
    }
    avcodec_send_packet(dec, read >= 0 ? pkt : nullptr);
    av_packet_unref(pkt);
    while (avcodec_receive_frame(dec, received) >= 0) {
      av_frame_unref(frame);
      av_frame_move_ref(frame, received);
      got = true;
      if (which == WhichPicture::First) break;
    }
    if (read < 0) break;
  }
  av_frame_free(&received);
  if (got) {
    picture.width = width > 0 ? width : frame->width;
    picture.height = height > 0 ? height : frame->height;
    picture.format = format;
    // swscale may write a little past the last row with its vector code.
    picture.bytes.resize(size_t(picture.width) * picture.height * picture.channels() + 64);
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), picture.width,
                                     picture.height, format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {picture.bytes.data()};
    int strides[4] = {picture.width * picture.channels()};
    if (!sws || sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) != picture.height)
      picture = Picture{};
    sws_freeContext(sws);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&ctx);
  return picture;
}

// The bright picture's extent along the middle row and column of a GRAY8 picture between black
// borders: the first and the last bright column and line (-1 where none is bright).
struct PictureBox {
  int left = -1, right = -1, top = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

inline PictureBox BrightBox(const Picture& p) {
  PictureBox box;
  for (int x = 0; x < p.width; ++x) {
    if (*p.at(x, p.height / 2) > 64) {
      if (box.left < 0) box.left = x;
      box.right = x;
    }
  }
  for (int y = 0; y < p.height; ++y) {
    if (*p.at(p.width / 2, y) > 64) {
      if (box.top < 0) box.top = y;
      box.bottom = y;
    }
  }
  return box;
}

// Mean absolute difference of the gray values of `a` and the top-left part of `b` of a's size.
inline double MeanDifference(const Picture& a, const Picture& b) {
  if (a.width > b.width || a.height > b.height || a.bytes.empty()) return 1e9;
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) sum += std::abs(int(*a.at(x, y)) - int(*b.at(x, y)));
  return sum / (double(a.width) * a.height);
}
