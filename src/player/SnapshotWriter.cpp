#include "player/SnapshotWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
}

namespace player {

namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Creates the file; fails when it exists already, so no picture ever replaces another file.
FilePtr CreateNew(const std::string& path, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) error = "cannot create " + path + ": " + std::strerror(errno);
  return FilePtr(f);
}

// Closes and checks the stream: a full disk often shows only here.
bool Finish(FilePtr& file, const std::string& path, std::string& error) {
  const bool ok = std::ferror(file.get()) == 0;
  const bool closed = std::fclose(file.release()) == 0;
  if (ok && closed) return true;
  error = "cannot write " + path;
  return false;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteBmp(const engine::TFrameRGB& frame, const std::string& path, std::string& error) {
  const uint32_t stride = (static_cast<uint32_t>(frame.Width) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(frame.Height);
  std::vector<uint8_t> out;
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
  for (int y = frame.Height - 1; y >= 0; --y) {
    const uint8_t* row = frame.Pixels.data() + static_cast<size_t>(y) * frame.Width * 3;
    for (int x = 0; x < frame.Width; ++x) {
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    for (uint32_t pad = static_cast<uint32_t>(frame.Width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  FilePtr file = CreateNew(path, error);
  if (!file) return false;
  if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) {
    error = "cannot write " + path;
    return false;
  }
  return Finish(file, path, error);
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back into
// WriteJpeg. Nothing with a destructor lives between the two.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

bool WriteJpeg(const engine::TFrameRGB& frame, FILE* file, std::string& error) {
  jpeg_compress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    error = std::string("JPEG encoding failed: ") + err.message;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(frame.Width);
  info.image_height = static_cast<JDIMENSION>(frame.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);  // baseline: no progressive scan script is set
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(frame.Pixels.data() + static_cast<size_t>(info.next_scanline) * frame.Width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool WritePng(const engine::TFrameRGB& frame, FILE* file, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    error = "PNG encoder could not be created";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG encoding failed";
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 7);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_buffer_size(png, 65535);  // the largest image data chunk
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

// Index of the palette colour nearest to (r, g, b).
int Nearest(const GifColorType* colours, int count, int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const long dr = r - colours[i].Red, dg = g - colours[i].Green, db = b - colours[i].Blue;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Maps the frame onto the palette with Floyd-Steinberg error diffusion.
std::vector<GifPixelType> Dither(const engine::TFrameRGB& frame, const GifColorType* colours, int count) {
  const int w = frame.Width, h = frame.Height;
  std::vector<int> work(frame.Pixels.begin(), frame.Pixels.end());
  std::vector<GifPixelType> indices(static_cast<size_t>(w) * h);
  auto spread = [&](int x, int y, const int err[3], int weight) {
    if (x < 0 || x >= w || y >= h) return;
    int* p = &work[(static_cast<size_t>(y) * w + x) * 3];
    for (int c = 0; c < 3; ++c) p[c] += err[c] * weight / 16;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int* p = &work[(static_cast<size_t>(y) * w + x) * 3];
      const int r = std::clamp(p[0], 0, 255), g = std::clamp(p[1], 0, 255), b = std::clamp(p[2], 0, 255);
      const int i = Nearest(colours, count, r, g, b);
      indices[static_cast<size_t>(y) * w + x] = static_cast<GifPixelType>(i);
      const int err[3] = {r - colours[i].Red, g - colours[i].Green, b - colours[i].Blue};
      spread(x + 1, y, err, 7);
      spread(x - 1, y + 1, err, 3);
      spread(x, y + 1, err, 5);
      spread(x + 1, y + 1, err, 1);
    }
  }
  return indices;
}

bool WriteGif(const engine::TFrameRGB& frame, const std::string& path, std::string& error) {
  const size_t n = static_cast<size_t>(frame.Width) * frame.Height;
  std::vector<GifByteType> r(n), g(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    r[i] = frame.Pixels[i * 3];
    g[i] = frame.Pixels[i * 3 + 1];
    b[i] = frame.Pixels[i * 3 + 2];
  }
  int mapSize = 256;
  std::vector<GifColorType> colours(256);
  std::vector<GifByteType> quantised(n);
  if (GifQuantizeBuffer(static_cast<unsigned>(frame.Width), static_cast<unsigned>(frame.Height), &mapSize, r.data(),
                        g.data(), b.data(), quantised.data(), colours.data()) == GIF_ERROR) {
    error = "GIF colour reduction failed";
    return false;
  }
  std::vector<GifPixelType> indices = Dither(frame, colours.data(), std::clamp(mapSize, 1, 256));

  int code = 0;
  // testExistence: the file is created only when it does not exist yet.
  GifFileType* gif = EGifOpenFileName(path.c_str(), true, &code);
  if (!gif) {
    error = "cannot create " + path + ": " + GifErrorString(code);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = map && EGifPutScreenDesc(gif, frame.Width, frame.Height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, frame.Width, frame.Height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < frame.Height; ++y) {
    ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * frame.Width, frame.Width) == GIF_OK;
  }
  if (!ok) error = std::string("GIF encoding failed: ") + GifErrorString(gif->Error);
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &code) == GIF_ERROR && ok) {
    error = "cannot write " + path + ": " + GifErrorString(code);
    ok = false;
  }
  return ok;
}

}  // namespace

bool WriteSnapshot(const engine::TFrameRGB& frame, const std::string& type, const std::string& path,
                   std::string& error) {
  if (frame.Width <= 0 || frame.Height <= 0 ||
      frame.Pixels.size() < static_cast<size_t>(frame.Width) * frame.Height * 3) {
    error = "no picture to save";
    return false;
  }
  if (access(path.c_str(), F_OK) == 0) {
    error = "cannot create " + path + ": the file exists";
    return false;
  }
  bool ok = false;
  if (type == "BMP") {
    ok = WriteBmp(frame, path, error);
  } else if (type == "GIF") {
    ok = WriteGif(frame, path, error);
  } else if (type == "JPG" || type == "PNG") {
    FilePtr file = CreateNew(path, error);
    if (file) {
      ok = type == "JPG" ? WriteJpeg(frame, file.get(), error) : WritePng(frame, file.get(), error);
      std::string closeError;
      if (!Finish(file, path, closeError) && ok) {
        error = closeError;
        ok = false;
      }
    }
  } else {
    error = "unknown picture type " + type;
    return false;
  }
  // The file did not exist before: whatever is left of a failed write is ours to remove.
  if (!ok) unlink(path.c_str());
  return ok;
}

}  // namespace player
