/*
 * Opens a media file under a time limit and an optional cancel flag, then counts its decodable
 * streams and copies the container's duration, start, bit rate and the first video stream's size
 * and rate into the public fields. Every field is reset at the start of each call, so nothing from
 * an earlier file survives; FileName and FileFormat are set only on success.
 */
#include "engine/media/TAVProbe.h"

#include <chrono>
#include <functional>

#include "engine/media/MediaInput.h"

namespace engine {

namespace {
// A file on a slow or stalling mount is given up after this long rather than holding a reader,
// and with it the end of an add, without end.
constexpr auto kProbeTimeLimit = std::chrono::seconds(10);
}  // namespace

bool TAVProbe::LoadFile(const std::string& path, const std::string& format, const std::atomic<bool>* cancelled) {
  FileStreamInfo = TFileStreamInfo{};
  FileSize = 0;
  FileName.clear();
  FileFormat.clear();
  LastErrMsg.clear();

  const auto deadline = std::chrono::steady_clock::now() + kProbeTimeLimit;
  const auto overTime = [deadline] { return std::chrono::steady_clock::now() > deadline; };
  // Passed to OpenMediaInput as its interrupt check: true once the flag is set or ten seconds have
  // passed.
  const std::function<bool()> interrupted = [&overTime, cancelled] {
    return (cancelled && cancelled->load(std::memory_order_relaxed)) || overTime();
  };
  OpenedInput input = OpenMediaInput(path, format, &interrupted);
  FileSize = input.fileSize;
  if (!input.context) {
    // The cause is told in this order: cancellation, then the time limit, else the opener's own
    // error.
    if (cancelled && cancelled->load(std::memory_order_relaxed)) {
      LastErrMsg = "Reading " + path + " was cancelled";
    } else if (overTime()) {
      LastErrMsg = "Reading " + path + " took longer than " + std::to_string(kProbeTimeLimit.count()) + " s";
    } else {
      LastErrMsg = input.error;
    }
    return false;
  }
  const AVFormatContext* ctx = input.context.get();
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    if (!IsDecodableStream(st)) continue;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++FileStreamInfo.AudioStreams;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st) &&
        FileStreamInfo.VideoStreams++ == 0) {
      FileStreamInfo.VideoWidth = st->codecpar->width;
      FileStreamInfo.VideoHeight = st->codecpar->height;
      const AVRational rate =
          av_guess_frame_rate(const_cast<AVFormatContext*>(ctx), const_cast<AVStream*>(st), nullptr);
      FileStreamInfo.VideoFrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    }
  }
  // An unknown duration or start time becomes 0.
  FileStreamInfo.Duration = ctx->duration == AV_NOPTS_VALUE ? 0 : ctx->duration;
  FileStreamInfo.StartTime = ctx->start_time == AV_NOPTS_VALUE ? 0 : ctx->start_time;
  FileStreamInfo.BitRate = ctx->bit_rate;
  FileStreamInfo.FormatName = ctx->iformat->name;
  if (FileStreamInfo.AudioStreams == 0 && FileStreamInfo.VideoStreams == 0) {
    LastErrMsg = path + " holds no audio or video stream that can be decoded";
    return false;
  }
  FileName = path;
  FileFormat = format;
  return true;
}

}  // namespace engine
