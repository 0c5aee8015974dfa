/*
 * Fills TAVProbe's description of one media file. The size comes from the filesystem; the stream
 * counts, length, start, bit rate and format name come from an input opened under a ten-second
 * deadline. Only streams with a decoder and a known size or layout are counted, and attached
 * pictures are not counted as video. On failure LastErrMsg holds the reason and FileName stays
 * empty.
 */
#include "engine/TAVProbe.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>

#include "engine/MediaInput.h"

namespace engine {

namespace {
// The probe runs on the UI thread: a file on a slow or stalling mount is given up after this
// long rather than freezing the window.
constexpr auto kProbeTimeLimit = std::chrono::seconds(10);
}  // namespace

bool TAVProbe::LoadFile(const std::string& path, const std::string& format) {
  // Every field is reset first so nothing of an earlier file survives. A later failure still
  // leaves the size, and possibly the stream figures, filled in.
  FileStreamInfo = TFileStreamInfo{};
  FileSize = 0;
  FileName.clear();
  FileFormat.clear();
  LastErrMsg.clear();

  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    LastErrMsg = "Cannot read " + path + ": " + ec.message();
    return false;
  }
  FileSize = static_cast<int64_t>(size);

  const auto deadline = std::chrono::steady_clock::now() + kProbeTimeLimit;
  // OpenMediaInput polls this predicate through its interrupt callback, which cuts off a stalled
  // read once the deadline passes.
  const std::function<bool()> overTime = [deadline] { return std::chrono::steady_clock::now() > deadline; };
  OpenedInput input = OpenMediaInput(path, format, &overTime);
  if (!input.context) {
    // If the deadline has passed, the time limit is reported instead of the interrupted open's own
    // message.
    LastErrMsg = overTime() ? "Reading " + path + " took longer than " +
                                  std::to_string(kProbeTimeLimit.count()) + " s"
                            : input.error;
    return false;
  }
  const AVFormatContext* ctx = input.context.get();
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    if (!IsDecodableStream(st)) continue;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++FileStreamInfo.AudioStreams;
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st)) ++FileStreamInfo.VideoStreams;
  }
  // An unknown duration or start is stored as 0.
  FileStreamInfo.Duration = ctx->duration == AV_NOPTS_VALUE ? 0 : ctx->duration;
  FileStreamInfo.StartTime = ctx->start_time == AV_NOPTS_VALUE ? 0 : ctx->start_time;
  FileStreamInfo.BitRate = ctx->bit_rate;
  FileStreamInfo.FormatName = ctx->iformat->name;
  if (FileStreamInfo.AudioStreams == 0 && FileStreamInfo.VideoStreams == 0) {
    LastErrMsg = path + " holds no audio or video stream that can be decoded";
    return false;
  }
  FileName = path;
  // FileFormat keeps the format as given, which is empty when the format was probed.
  FileFormat = format;
  return true;
}

}  // namespace engine
