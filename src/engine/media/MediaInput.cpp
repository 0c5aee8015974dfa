#include "engine/media/MediaInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "engine/common/FFmpegError.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace engine {

namespace {

constexpr int kReadBufferSize = 64 * 1024;

// Demuxers that open other files or addresses named inside the file, and the text-art
// demuxer that would take any .txt file for a video.
bool IsRefusedDemuxer(const char* name) {
  static const char* const refused[] = {"concat", "hls", "applehttp", "dash", "webm_dash_manifest", "tty"};
  for (const char* r : refused) {
    if (std::strcmp(name, r) == 0) return true;
  }
  return false;
}

// The input as opened once. Every reader of the input reads this descriptor, so FFmpeg reads
// the file whose kind was checked even when the path names something else a moment later.
// Owned by the format context (its `opaque`) and freed after it.
struct InputFile {
  int fd = -1;
  std::string url;                                     // "file:<path>": the one name a demuxer may open
  const std::function<bool()>* interrupted = nullptr;  // breaks reading off, as FFmpeg's own file reading does
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (fd >= 0) close(fd);
  }
};

// One reading position in the input; demuxers that open their input again (the picture
// demuxer, per picture) get a reader each.
struct Reader {
  const InputFile* file = nullptr;
  int64_t position = 0;
};

int ReadInput(void* opaque, uint8_t* buffer, int size) {
  auto* reader = static_cast<Reader*>(opaque);
  const std::function<bool()>* interrupted = reader->file->interrupted;
  if (interrupted && *interrupted && (*interrupted)()) return AVERROR_EXIT;
  for (;;) {
    const ssize_t n = pread(reader->file->fd, buffer, static_cast<size_t>(size), reader->position);
    if (n > 0) {
      reader->position += n;
      return static_cast<int>(n);
    }
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
  auto* reader = static_cast<Reader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  int64_t base = 0;
  if (whence == AVSEEK_SIZE || whence == SEEK_END) {
    struct stat st {};
    if (fstat(reader->file->fd, &st) != 0) return AVERROR(errno);
    if (whence == AVSEEK_SIZE) return st.st_size;
    base = st.st_size;
  } else if (whence == SEEK_CUR) {
    base = reader->position;
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  if (offset > INT64_MAX - base || base + offset < 0) return AVERROR(EINVAL);
  reader->position = base + offset;
  return reader->position;
}

AVIOContext* NewReader(const InputFile* file) {
  auto* reader = new (std::nothrow) Reader{file, 0};
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferSize));
  AVIOContext* pb = reader && buffer
                        ? avio_alloc_context(buffer, kReadBufferSize, 0, reader, ReadInput, nullptr, SeekInput)
                        : nullptr;
  if (!pb) {
    av_free(buffer);
    delete reader;
  }
  return pb;
}

bool IsReader(const AVIOContext* pb) { return pb && pb->read_packet == &ReadInput; }

void FreeReader(AVIOContext* pb) {
  if (!pb) return;
  delete static_cast<Reader*>(pb->opaque);
  av_freep(&pb->buffer);  // FFmpeg may have replaced the buffer it was given
  avio_context_free(&pb);
}

// Lets a demuxer open only the input itself, through a reader of the opened file; anything else
// it names is refused. FFmpeg passes no options dictionary at some calls (the picture demuxer
// does not), and none is needed: no protocol is opened here.
int OpenOnlyTheInput(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** /*options*/) {
  const auto* file = s ? static_cast<const InputFile*>(s->opaque) : nullptr;
  if (!pb || !url || !file || (flags & AVIO_FLAG_WRITE) || file->url != url) return AVERROR(EPERM);
  *pb = NewReader(file);
  return *pb ? 0 : AVERROR(ENOMEM);
}

int CloseReader(AVFormatContext* /*s*/, AVIOContext* pb) {
  if (IsReader(pb)) {
    FreeReader(pb);
    return 0;
  }
  return avio_close(pb);
}

int InterruptCallback(void* opaque) {
  const auto* interrupted = static_cast<const std::function<bool()>*>(opaque);
  return (interrupted && *interrupted && (*interrupted)()) ? 1 : 0;
}

std::string OpenFailure(const std::string& path, const std::string& reason) {
  return AvErrorMessage("Opening the file", path, 0, reason);
}

// Why a file of this kind cannot be read as media; empty for a regular file with content.
std::string KindProblem(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file (a pipe, device or socket), so it cannot be converted";
  if (st.st_size == 0) return "the file is empty";
  return {};
}

// Opens `path` without ever waiting on it: the kind is looked at before the open (a device is
// not opened at all) and again on the opened descriptor, which is what counts.
std::unique_ptr<InputFile> OpenInputFile(const std::string& path, int64_t& size, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = AvErrorMessage("Opening the file", path, AVERROR(errno));
    return nullptr;
  }
  if (std::string problem = KindProblem(st); !problem.empty()) {
    error = OpenFailure(path, problem);
    return nullptr;
  }
  auto file = std::make_unique<InputFile>();
  file->url = "file:" + path;
  do {
    file->fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (file->fd < 0 && errno == EINTR);
  if (file->fd < 0) {
    error = AvErrorMessage("Opening the file", path, AVERROR(errno));
    return nullptr;
  }
  if (fstat(file->fd, &st) != 0) {
    error = AvErrorMessage("Opening the file", path, AVERROR(errno));
    return nullptr;
  }
  if (std::string problem = KindProblem(st); !problem.empty()) {
    error = OpenFailure(path, problem);
    return nullptr;
  }
  size = st.st_size;
  return file;
}

struct ReaderDeleter {
  void operator()(AVIOContext* pb) const { FreeReader(pb); }
};
using ReaderPtr = std::unique_ptr<AVIOContext, ReaderDeleter>;

}  // namespace

void CloseInputContext(AVFormatContext* c) {
  if (!c) return;
  const bool ours = c->io_open == &OpenOnlyTheInput;
  auto* file = ours ? static_cast<InputFile*>(c->opaque) : nullptr;
  AVIOContext* reader = IsReader(c->pb) ? c->pb : nullptr;
  if (reader) c->flags |= AVFMT_FLAG_CUSTOM_IO;  // FFmpeg must not close it as one of its own
  avformat_close_input(&c);
  FreeReader(reader);
  delete file;
}

OpenedInput OpenMediaInput(const std::string& path, const std::string& format,
                           const std::function<bool()>* interrupted) {
  OpenedInput result;
  std::unique_ptr<InputFile> file = OpenInputFile(path, result.fileSize, result.error);
  if (!file) return result;
  file->interrupted = interrupted;
  const AVIOInterruptCB interrupt{InterruptCallback, const_cast<std::function<bool()>*>(interrupted)};

  ReaderPtr pb(NewReader(file.get()));
  if (!pb) {
    result.error = AvErrorMessage("Opening the file", path, AVERROR(ENOMEM));
    return result;
  }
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
    const int err = av_probe_input_buffer2(pb.get(), &demuxer, file->url.c_str(), nullptr, 0, 0);
    if (err < 0) {
      result.error = AvErrorMessage("Recognising the format", path, err);
      return result;
    }
  }
  if (IsRefusedDemuxer(demuxer->name)) {
    result.error = path + " is not a media file that can be converted (format " + demuxer->name + ")";
    return result;
  }

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    result.error = AvErrorMessage("Opening the file", path, AVERROR(ENOMEM));
    return result;
  }
  raw->opaque = file.get();
  raw->io_open = OpenOnlyTheInput;
  raw->io_close2 = CloseReader;
  raw->interrupt_callback = interrupt;
  // A demuxer that opens its input by name itself reads it through OpenOnlyTheInput; the
  // others read the reader that recognised the format.
  if (!(demuxer->flags & AVFMT_NOFILE)) raw->pb = pb.get();
  Dictionary options;
  int err = options.set("protocol_whitelist", "file");
  // The picture demuxer reads "%d" in a name as a numbered series of other files: the input is
  // this one file, whatever its name holds.
  const AVClass* demuxerClass = demuxer->priv_class;
  if (err >= 0 && demuxerClass && av_opt_find(&demuxerClass, "pattern_type", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
    err = options.set("pattern_type", "none");
  }
  if (err < 0) {
    avformat_free_context(raw);
    result.error = AvErrorMessage("Opening the file", path, err);
    return result;
  }
  err = avformat_open_input(&raw, file->url.c_str(), demuxer, options.get());
  if (err < 0) {  // avformat_open_input frees the context on failure, but not a reader of ours
    result.error = AvErrorMessage("Opening the file", path, err);
    return result;
  }
  // From here the context owns the file and, when it reads it, the reader.
  if (raw->pb == pb.get()) (void)pb.release();
  (void)file.release();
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
      return par->width > 0 && par->height > 0;
    case AVMEDIA_TYPE_AUDIO:
      return par->sample_rate > 0 && par->ch_layout.nb_channels > 0;
    default:
      return false;
  }
}

}  // namespace engine
