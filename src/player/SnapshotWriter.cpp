/*
 * Turns a snapshot picture into a BMP, JPEG, PNG or GIF file, with one writer function per type
 * that WriterFor picks after checking that the frame holds Width * Height * 3 bytes. SnapshotFile
 * carries the open stream together with the device and inode of the file it created. WriteSnapshot
 * hands that stream to the writer, then either closes it through Finish or, after any failure,
 * discards it so the partly written file is removed. Removal compares device and inode first, so a
 * name that now leads to some other file is left alone. The path overload checks the type before
 * it creates anything.
 */
#include "player/SnapshotWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
}

#include "player/SnapshotPalette.h"

namespace player {

namespace {

// Closes and checks the stream: a full disk often shows only here.
bool Finish(FILE* file, const std::string& path, std::string& error) {
  // Both checks run whatever the first one finds, because the stream must be closed even when an
  // earlier write already set its error flag.
  const bool ok = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (ok && closed) return true;
  error = "cannot write " + path;
  return false;
}

// Appends the low `bytes` bytes of v, least significant first, as BMP header fields are stored: 54
// as 4 bytes gives 36 00 00 00.
void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteBmp(const engine::TSnapshotPicture& picture, FILE* file, std::string& error) {
  const engine::TFrameRGB& frame = picture.Picture;
  // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels, and (15 +
  // 3) & ~3 = 16.
  const uint32_t stride = (static_cast<uint32_t>(frame.Width) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(frame.Height);
  std::vector<uint8_t> out;
  // 54 bytes of headers: the 14-byte file header, then the 40-byte information header whose size
  // is written below.
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  PutLE(out, 54 + imageSize, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<uint32_t>(frame.Width), 4);
  PutLE(out, static_cast<uint32_t>(frame.Height), 4);  // positive: rows bottom to top
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, 0, 4);  // no compression
  PutLE(out, imageSize, 4);
  PutLE(out, 2835, 4);  // 72 dpi
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  // Rows go from the last one up to match the positive height, and each pixel is turned from the
  // frame's R, G, B order into the B, G, R order the file keeps.
  for (int y = frame.Height - 1; y >= 0; --y) {
    const uint8_t* row = frame.Pixels.data() + static_cast<size_t>(y) * frame.Width * 3;
    for (int x = 0; x < frame.Width; ++x) {
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    for (uint32_t pad = static_cast<uint32_t>(frame.Width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  // The whole file is built in memory and written in one call; a short write fails here, and
  // Finish still checks the stream afterwards.
  if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
    error = "BMP data could not be written";
    return false;
  }
  return true;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back into
// WriteJpeg. Nothing with a destructor lives between the two.
struct JpegError {
  // First member, so the jpeg_error_mgr pointer that libjpeg passes back in info->err can be cast
  // to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

bool WriteJpeg(const engine::TSnapshotPicture& picture, FILE* file, std::string& error) {
  const engine::TFrameRGB& frame = picture.Picture;
  jpeg_compress_struct info;
  // The error manager is in place before jpeg_create_compress, so a failure there also jumps back.
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.message[0] = 0;
  // Nonzero only when JpegErrorExit jumped here. The compressor is destroyed before the error is
  // reported.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    error = std::string("JPEG encoding failed: ") + err.message;
    return false;
  }
  jpeg_create_compress(&info);
  // libjpeg writes through the caller's stream and leaves it open, so closing it stays with
  // Finish.
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(frame.Width);
  info.image_height = static_cast<JDIMENSION>(frame.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Called after the colour space is set, because jpeg_set_defaults reads in_color_space.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);  // baseline: no progressive scan script is set
  jpeg_start_compress(&info, TRUE);
  // One row per call: the frame's rows are already packed R, G, B, top row first. The const_cast
  // only fits the non-const JSAMPROW type.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(frame.Pixels.data() + static_cast<size_t>(info.next_scanline) * frame.Width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// libpng reports an error here and expects no return: the message goes to the caller's error
// text (which outlives the jump), not to standard error, and the jump returns into WritePng.
void PngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

// Warnings are dropped rather than printed.
void PngWarning(png_structp, png_const_charp) {}

bool WritePng(const engine::TSnapshotPicture& picture, FILE* file, std::string& error) {
  const engine::TFrameRGB& frame = picture.Picture;
  // &error becomes the error pointer that PngError writes the message into.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
  if (!png) {
    error = "PNG encoder could not be created";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // With no info struct the setjmp is never reached, and the same cleanup path as a later failure
  // is taken.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG encoding failed: " + error;
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 7);
  // Every row uses the Sub filter, so libpng does not try the other filters row by row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_buffer_size(png, 65535);  // the largest image data chunk
  // 8 bits per channel, RGB, not interlaced: the same layout the frame's rows have.
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.Width), static_cast<png_uint_32>(frame.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < frame.Height; ++y) {
    png_write_row(png, frame.Pixels.data() + static_cast<size_t>(y) * frame.Width * 3);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// giflib's output callback. It sends bytes straight into the FILE kept in UserData, which EGifOpen
// set from its first argument, and returns how many bytes got there.
int PutBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<FILE*>(gif->UserData)));
}

bool WriteGif(const engine::TSnapshotPicture& picture, FILE* file, std::string& error) {
  const engine::TFrameRGB& frame = picture.Picture;
  if (picture.Palette.empty()) {
    error = picture.PaletteError.empty() ? "no palette for the GIF" : picture.PaletteError;
    return false;
  }
  std::vector<uint8_t> indices;
  // MapOntoPalette rejects a palette outside 1 to 256 colours, and its message is kept as the
  // error.
  if (!MapOntoPalette(frame, picture.Palette, indices, error)) return false;
  // Always a full table of 256 entries: the unused ones stay black.
  GifColorType colours[256] = {};
  // The palette holds at most 256 colours here, so colours[i] stays in range.
  for (size_t i = 0; i < picture.Palette.size(); ++i) {
    colours[i] = {picture.Palette[i].Red, picture.Palette[i].Green, picture.Palette[i].Blue};
  }
  int code = 0;
  // Written through our own stream, which giflib leaves open.
  GifFileType* gif = EGifOpen(file, PutBytes, &code);
  if (!gif) {
    error = std::string("GIF encoder could not be created: ") + GifErrorString(code);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // The chain stops at the first failed step, and the row loop below runs only while ok stays
  // true.
  bool ok = map && EGifPutScreenDesc(gif, frame.Width, frame.Height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, frame.Width, frame.Height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < frame.Height; ++y) {
    // Row y of the indices starts at y * Width: with a width of 320, row 2 starts at index 640.
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * frame.Width, frame.Width) == GIF_OK;
  }
  // A map that could not be made is reported as a lack of memory; otherwise the handle's own error
  // code says which step failed.
  if (!ok) error = std::string("GIF encoding failed: ") + GifErrorString(map ? gif->Error : E_GIF_ERR_NOT_ENOUGH_MEM);
  GifFreeMapObject(map);
  // The close runs on every path so the encoder is freed. Its failure replaces the error only when
  // nothing failed before, so the first error is the one reported.
  if (EGifCloseFile(gif, &code) == GIF_ERROR && ok) {
    error = std::string("GIF encoding failed: ") + GifErrorString(code);
    ok = false;
  }
  return ok;
}

using Writer = bool (*)(const engine::TSnapshotPicture&, FILE*, std::string&);

// The writer of `type` for `frame`; nothing, with `error` saying why, for an unknown type or a
// frame that holds no picture.
Writer WriterFor(const engine::TFrameRGB& frame, const std::string& type, std::string& error) {
  // Checked before any writer runs: a 2 x 2 frame needs at least 12 bytes of pixels.
  if (frame.Width <= 0 || frame.Height <= 0 ||
      frame.Pixels.size() < static_cast<size_t>(frame.Width) * frame.Height * 3) {
    error = "no picture to save";
    return nullptr;
  }
  // An exact, case-sensitive match: "png" is unknown.
  const Writer write = type == "BMP"   ? WriteBmp
                       : type == "JPG" ? WriteJpeg
                       : type == "GIF" ? WriteGif
                       : type == "PNG" ? WritePng
                                       : nullptr;
  if (!write) error = "unknown picture type " + type;
  return write;
}

}  // namespace

// A file this object still holds open is removed before the other's is taken over. The moved-from
// stream is left null, so the other object removes nothing later.
SnapshotFile& SnapshotFile::operator=(SnapshotFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    stream_ = std::move(other.stream_);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

SnapshotFile::~SnapshotFile() { Discard(); }

void SnapshotFile::Discard() {
  // Only a file still open counts as unwritten. WriteSnapshot releases the stream before closing
  // it, so a written file is never removed here.
  if (!stream_) return;
  stream_.reset();
  Remove();
}

void SnapshotFile::Remove() const {
  struct stat st {};
  // lstat rather than stat, so a link now at the name is judged by itself and not by its target.
  // The file is unlinked only when device and inode still match.
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
}

// O_EXCL makes an existing name, a dangling link included, a failure: no picture ever replaces
// another file.
bool CreateSnapshotFile(const std::string& path, SnapshotFile& file, std::string& error) {
  // Reset first, so a failure leaves `file` empty; a file it still held open is discarded by the
  // assignment.
  file = SnapshotFile();
  // 0666 is reduced by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // fstat gives the identity that Remove checks later, and an fstat failure is handled like a
  // failed fdopen.
  FILE* stream = ::fstat(fd, &st) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!stream) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());  // just made by us, still empty
    return false;
  }
  file.path_ = path;
  file.stream_.reset(stream);
  file.device_ = st.st_dev;
  file.inode_ = st.st_ino;
  return true;
}

bool WriteSnapshot(const engine::TSnapshotPicture& picture, const std::string& type, SnapshotFile& file,
                   std::string& error) {
  // A default-made, moved-from or already written file has no stream.
  if (!file.stream_) {
    error = "no snapshot file to write";
    return false;
  }
  const Writer write = WriterFor(picture.Picture, type, error);
  if (write && write(picture, file.stream_.get(), error)) {
    // release hands the FILE to Finish, which closes it whatever happens. Discard would then
    // return at once, which is why the name is removed directly.
    if (Finish(file.stream_.release(), file.path_, error)) return true;
    file.Remove();  // closed already
    return false;
  }
  // Only a writer's own message gets the path in front; WriterFor's messages are left as they are,
  // since write is null then.
  if (write && !error.empty()) error = file.path_ + ": " + error;
  file.Discard();
  return false;
}

bool WriteSnapshot(const engine::TSnapshotPicture& picture, const std::string& type, const std::string& path,
                   std::string& error) {
  // Checked before the file is made, so that nothing is created for a request that cannot be met.
  if (!WriterFor(picture.Picture, type, error)) return false;
  // If any later step fails, WriteSnapshot or this object's destructor removes the file just made.
  SnapshotFile file;
  return CreateSnapshotFile(path, file, error) && WriteSnapshot(picture, type, file, error);
}

}  // namespace player
