// Opening the preview player's file and its decoders, on the session's player thread.

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <initializer_list>

#include "engine/common/FFmpegError.h"
#include "engine/media/DisplayRotation.h"
#include "engine/media/MediaInput.h"
#include "engine/player/PlayerSession.h"

namespace engine {

namespace {

// The picture is turned only by whole right angles, as the ffmpeg tool turns it without a
// rotate filter; any other angle shows it as stored.
int RightAngle(double degrees) {
  for (int right : {0, 90, 180, 270, 360}) {
    if (std::fabs(degrees - right) < 1.0) return right % 360;
  }
  return 0;
}

// The decoder for stream `index`, or an empty pointer with `error`.
CodecContextPtr OpenDecoder(AVFormatContext* input, int index, const std::string& fileName, std::string& error) {
  const AVStream* stream = input->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    error = "No decoder for stream " + std::to_string(index) + " of " + fileName;
    return {};
  }
  CodecContextPtr codec(avcodec_alloc_context3(decoder));
  if (!codec) {
    error = AvErrorMessage("Allocating the decoder", fileName, AVERROR(ENOMEM));
    return {};
  }
  int err = avcodec_parameters_to_context(codec.get(), stream->codecpar);
  if (err >= 0) {
    codec->pkt_timebase = stream->time_base;
    // A large picture at a high rate (4K at 60 frames a second) is more than one core decodes
    // in real time: the decoder runs as many threads of its own as it sees fit for this machine.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) codec->thread_count = 0;
    err = avcodec_open2(codec.get(), decoder, nullptr);
  }
  if (err < 0) {
    error = AvErrorMessage("Opening the decoder of stream " + std::to_string(index), fileName, err);
    return {};
  }
  return codec;
}

}  // namespace

bool OpenSessionInput(PlayerSession& s, std::string& error) {
  const std::string& fileName = s.fileName;
  // A pipe or a device would block the read, or never end.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    error = AvErrorMessage("Opening the file", fileName, AVERROR(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = fileName + " is not a regular file";
    return false;
  }
  OpenedInput opened = OpenMediaInput(fileName, "", &s.interrupted);
  if (!opened.context) {
    error = opened.error;
    return false;
  }
  s.input = std::move(opened.context);
  AVFormatContext* input = s.input.get();
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* stream = input->streams[i];
    stream->discard = AVDISCARD_ALL;
    if (!IsDecodableStream(stream)) continue;
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && s.videoStream < 0 && !IsAttachedPicture(stream)) {
      s.video = OpenDecoder(input, static_cast<int>(i), fileName, error);
      if (s.video) s.videoStream = static_cast<int>(i);
    } else if (type == AVMEDIA_TYPE_AUDIO && s.audioStream < 0) {
      s.audio = OpenDecoder(input, static_cast<int>(i), fileName, error);
      if (s.audio) s.audioStream = static_cast<int>(i);
    }
  }
  if (!s.video && !s.audio) {
    if (error.empty()) error = fileName + " has neither picture nor sound that can be played";
    return false;
  }
  error.clear();
  if (s.videoStream >= 0) {
    input->streams[s.videoStream]->discard = AVDISCARD_DEFAULT;
    s.rotation = RightAngle(DisplayRotation(StreamDisplayMatrix(input->streams[s.videoStream])));
  }
  if (s.audioStream >= 0) input->streams[s.audioStream]->discard = AVDISCARD_DEFAULT;
  s.startTime = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
  s.duration = input->duration != AV_NOPTS_VALUE && input->duration > 0 ? input->duration : 0;
  return true;
}

std::string PlayerFailureText(const std::string& fileName, const char* what) {
  return "Playing " + fileName + " failed: " + what;
}

}  // namespace engine
