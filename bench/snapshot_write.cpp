// How long a snapshot of a 1920x1080 picture takes to write in each picture type: prints the
// median and the slowest of repeated writes. Then, for pictures shaped like real video, the
// GIF's PSNR beside that of FFmpeg's palettegen + paletteuse (Floyd-Steinberg) and the GIF's
// write time. Usage: snapshot_write [runs] [width height]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "engine/media/FrameRGB.h"
#include "engine/player/SnapshotPicture.h"
#include "player/SnapshotWriter.h"
#include "support/ContentFrames.h"

namespace {

// Smooth shading, hard edges and sensor noise, as in a frame of real video: a flat test card
// would let any quantiser look fast.
engine::TFrameRGB Picture(int w, int h) {
  engine::TFrameRGB f;
  f.Width = w;
  f.Height = h;
  f.Pixels.resize(static_cast<size_t>(w) * h * 3);
  std::mt19937 noise(7);
  std::normal_distribution<double> grain(0.0, 4.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r = 128 + 100 * std::sin(6.3 * u + 2 * v), g = 110 + 90 * std::cos(4.1 * v - 3 * u * v),
             b = 90 + 80 * std::sin(9.0 * u * v + 1);
      if ((x / 240 + y / 180) % 3 == 0) std::swap(r, b);  // blocks of other hues
      const double d = std::hypot(x - w * 0.6, y - h * 0.4);
      if (d < h * 0.25) g = 230 - d * 0.5;
      uint8_t* p = &f.Pixels[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(r + grain(noise), 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g + grain(noise), 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(b + grain(noise), 0.0, 255.0));
    }
  }
  return f;
}

// The time this thread has run, which a loaded machine does not stretch as it stretches the clock.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int w = argc > 3 ? std::atoi(argv[2]) : 1920, h = argc > 3 ? std::atoi(argv[3]) : 1080;
  av_log_set_level(AV_LOG_ERROR);  // palettegen reports every palette it makes
  const engine::TFrameRGB frame = Picture(w, h);
  engine::TSnapshotPicture snapshot;
  snapshot.Picture = frame;
  char folder[] = "/tmp/snapshot_write_XXXXXX";
  if (!mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("%dx%d, %d runs\n%-5s %10s %10s %10s\n", w, h, runs, "type", "median_ms", "max_ms", "bytes");
  int status = 0;
  for (const char* type : {"BMP", "JPG", "GIF", "PNG"}) {
    std::vector<double> ms;
    long bytes = 0;
    for (int i = 0; i < runs; ++i) {
      const std::string path = std::string(folder) + "/shot_" + std::to_string(i) + "." + type;
      std::string error;
      const auto t0 = std::chrono::steady_clock::now();
      // A GIF's palette is made with the picture, as on the snapshot writer's thread.
      snapshot.Palette.clear();
      if (type == std::string("GIF")) engine::PaletteOf(snapshot.Picture, snapshot.Palette, snapshot.PaletteError);
      const bool ok = player::WriteSnapshot(snapshot, type, path, error);
      const auto t1 = std::chrono::steady_clock::now();
      if (!ok) {
        std::fprintf(stderr, "%s: %s\n", type, error.c_str());
        status = 1;
        break;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes = std::ftell(f);
        std::fclose(f);
      }
      unlink(path.c_str());
    }
    if (ms.empty()) continue;
    std::sort(ms.begin(), ms.end());
    std::printf("%-5s %10.1f %10.1f %10ld\n", type, ms[ms.size() / 2], ms.back(), bytes);
  }
  std::string error;
  const std::vector<testsupport::ContentFrame> frames = testsupport::ContentFrames(w, h, error);
  if (frames.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    status = 1;
  } else {
    std::printf("\nGIF against palettegen + paletteuse, %dx%d\n%-20s %9s %12s %8s %11s\n", w, h, "picture", "gif_dB",
                "filters_dB", "diff_dB", "write_ms");
  }
  for (const testsupport::ContentFrame& c : frames) {
    const std::string path = std::string(folder) + "/content.gif";
    engine::TSnapshotPicture content;
    content.Picture = c.frame;
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs && error.empty(); ++i) {
      unlink(path.c_str());
      const double c0 = ThreadCpuMs();
      const auto t0 = std::chrono::steady_clock::now();
      content.Palette.clear();
      if (!engine::PaletteOf(content.Picture, content.Palette, error) ||
          !player::WriteSnapshot(content, "GIF", path, error)) {
        break;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpu.push_back(ThreadCpuMs() - c0);
    }
    const engine::TFrameRGB reference = testsupport::PaletteUseReference(c.frame, error);
    if (!error.empty() || ms.empty()) {
      std::fprintf(stderr, "%s: %s\n", c.name.c_str(), error.c_str());
      status = 1;
      break;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    const double gif = testsupport::Psnr(c.frame, testsupport::ReadGif(path));
    const double filters = testsupport::Psnr(c.frame, reference);
    std::printf("%-20s %9.2f %12.2f %8.2f %11.1f %9.1f\n", c.name.c_str(), gif, filters, gif - filters,
                ms[ms.size() / 2], cpu[cpu.size() / 2]);
    unlink(path.c_str());
  }
  rmdir(folder);
  return status;
}
