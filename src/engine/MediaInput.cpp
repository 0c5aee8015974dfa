/*
 * Opens a media file through libavformat using only the local file protocol. The format is either
 * named by the caller or probed with a short-lived reader. Demuxers that follow references to
 * other files, or that would take plain text, are refused before the real open. The opened
 * context's io_open hook rejects every URL except the input's own. An optional caller predicate is
 * wired in as the interrupt callback, so a stalling open can be abandoned. IsAttachedPicture and
 * IsDecodableStream classify streams for callers that count or pick them.
 */
#include "engine/MediaInput.h"

#include <cstring>

#include "engine/FFmpegError.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace engine {

namespace {

// Demuxers that open other files or addresses named inside the file, and the text-art
// demuxer that would take any .txt file for a video.
bool IsRefusedDemuxer(const char* name) {
  // Each name is compared exactly against the demuxer's short name.
  static const char* const refused[] = {"concat", "hls", "applehttp", "dash", "webm_dash_manifest", "tty"};
  for (const char* r : refused) {
    if (std::strcmp(name, r) == 0) return true;
  }
  return false;
}

// Lets a demuxer open only the input itself: anything else it names is refused.
int OpenOnlyTheInput(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
  // s->url is the URL given to avformat_open_input, which is "file:" plus the path, so any other
  // URL gets EPERM, even a different spelling of the same file.
  if (!s->url || std::strcmp(url, s->url) != 0) return AVERROR(EPERM);
  // Even the input itself is reopened only through the file protocol.
  const int err = av_dict_set(options, "protocol_whitelist", "file", 0);
  if (err < 0) return err;
  return avio_open2(pb, url, flags, &s->interrupt_callback, options);
}

int InterruptCallback(void* opaque) {
  const auto* interrupted = static_cast<const std::function<bool()>*>(opaque);
  // A null pointer and an empty function both count as not interrupted; a return of 1 makes the
  // blocking libavformat call give up.
  return (interrupted && *interrupted && (*interrupted)()) ? 1 : 0;
}

}  // namespace

OpenedInput OpenMediaInput(const std::string& path, const std::string& format,
                           const std::function<bool()>* interrupted) {
  OpenedInput result;
  // The "file:" prefix keeps the path from being taken as another protocol's URL.
  const std::string url = "file:" + path;
  // AVIOInterruptCB stores its opaque pointer as non-const void*, but the callback only reads
  // through it.
  const AVIOInterruptCB interrupt{InterruptCallback, const_cast<std::function<bool()>*>(interrupted)};

  const AVInputFormat* demuxer = nullptr;
  if (!format.empty()) {
    demuxer = av_find_input_format(format.c_str());
    if (!demuxer) {
      result.error = "Unknown input format \"" + format + "\" for " + path;
      return result;
    }
  } else {
    // Detect the format before opening, so that a list of other files is refused before
    // its demuxer follows it.
    AVIOContext* pb = nullptr;
    Dictionary options;
    int err = options.set("protocol_whitelist", "file");
    if (err >= 0) err = avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, &interrupt, options.get());
    if (err < 0) {
      result.error = AvErrorMessage("Opening the file", path, err);
      return result;
    }
    // The probe only reads from pb, which is closed right after, whatever the outcome.
    err = av_probe_input_buffer2(pb, &demuxer, url.c_str(), nullptr, 0, 0);
    avio_closep(&pb);
    if (err < 0) {
      result.error = AvErrorMessage("Recognising the format", path, err);
      return result;
    }
  }
  if (IsRefusedDemuxer(demuxer->name)) {
    result.error = path + " is not a media file that can be converted (format " + demuxer->name + ")";
    return result;
  }

  // io_open and the interrupt callback must be in place before avformat_open_input, since the
  // demuxer may open files while it opens.
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    result.error = AvErrorMessage("Opening the file", path, AVERROR(ENOMEM));
    return result;
  }
  raw->io_open = OpenOnlyTheInput;
  raw->interrupt_callback = interrupt;
  Dictionary options;
  int err = options.set("protocol_whitelist", "file");
  if (err < 0) {
    avformat_free_context(raw);
    result.error = AvErrorMessage("Opening the file", path, err);
    return result;
  }
  err = avformat_open_input(&raw, url.c_str(), demuxer, options.get());
  if (err < 0) {  // avformat_open_input frees the context on failure
    result.error = AvErrorMessage("Opening the file", path, err);
    return result;
  }
  // From here the context is owned, so each early return frees it.
  InputContextPtr context(raw);
  err = avformat_find_stream_info(context.get(), nullptr);
  if (err < 0) {
    result.error = AvErrorMessage("Reading the stream information", path, err);
    return result;
  }
  result.context = std::move(context);
  return result;
}

bool IsAttachedPicture(const AVStream* stream) {
  return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

bool IsDecodableStream(const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  if (!avcodec_find_decoder(par->codec_id)) return false;
  switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      // A picture of unknown size, or sound without a rate or channels, is not offered for
      // decoding.
      return par->width > 0 && par->height > 0;
    case AVMEDIA_TYPE_AUDIO:
      return par->sample_rate > 0 && par->ch_layout.nb_channels > 0;
    default:
      return false;
  }
}

}  // namespace engine
