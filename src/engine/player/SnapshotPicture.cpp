#include "engine/player/SnapshotPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixfmt.h>
}

#include "engine/common/AvHandles.h"
#include "engine/common/FFmpegError.h"
#include "engine/media/FilterChain.h"
#include "engine/player/PlayerPicture.h"

namespace engine {

namespace {

// palettegen spends its time on the distinct colours it has to sort, and a frame of video holds
// nearly as many as it has pixels: a 1080p frame would take it half a second. Every n-th pixel
// of every n-th row, about this many in all, gives a palette that serves the whole picture as
// well (the error diffusion makes up for the rest) in a tenth of the time.
constexpr double kSamplePixels = 1 << 17;

FramePtr GridSample(const TFrameRGB& frame, std::string& error) {
  const int step =
      std::max(1, static_cast<int>(std::ceil(std::sqrt(double(frame.Width) * frame.Height / kSamplePixels))));
  FramePtr sample(av_frame_alloc());
  if (!sample) {
    error = "out of memory for the GIF palette's sample";
    return nullptr;
  }
  sample->format = AV_PIX_FMT_RGB24;
  sample->width = (frame.Width + step - 1) / step;
  sample->height = (frame.Height + step - 1) / step;
  const int err = av_frame_get_buffer(sample.get(), 0);
  if (err < 0) {
    error = AvErrorMessage("allocating the sample", "the GIF palette", err);
    return nullptr;
  }
  std::vector<bool> seen(size_t{1} << 24);
  int distinct = 0;
  for (int y = 0; y < sample->height; ++y) {
    const uint8_t* src = frame.Pixels.data() + static_cast<size_t>(y) * step * frame.Width * 3;
    uint8_t* dst = sample->data[0] + static_cast<ptrdiff_t>(y) * sample->linesize[0];
    for (int x = 0; x < sample->width; ++x) {
      const uint8_t* p = src + static_cast<size_t>(x) * step * 3;
      std::copy_n(p, 3, dst + x * 3);
      auto bit = seen[static_cast<size_t>(p[0] << 16 | p[1] << 8 | p[2])];
      if (!bit) {
        bit = true;
        ++distinct;
      }
    }
  }
  // When the sample holds more distinct colours than a quarter of its pixels, their low bits are
  // grain, and palettegen's time goes on sorting them: the sample is then rounded to multiples of 4,
  // which leaves the palette as good (within 0.2 dB) and takes a third of the time. A smooth
  // picture keeps every bit: there the rounding would show as steps.
  if (distinct > sample->width * sample->height / 4) {
    for (int y = 0; y < sample->height; ++y) {
      uint8_t* row = sample->data[0] + static_cast<ptrdiff_t>(y) * sample->linesize[0];
      for (int i = 0; i < sample->width * 3; ++i) row[i] = static_cast<uint8_t>(std::min(255, (row[i] + 2) & ~3));
    }
  }
  return sample;
}

// The colours palettegen chose for the sample, each once. palettegen pads its 256 entries with
// repeats when the picture has fewer colours; a transparent entry is not asked for.
bool PaletteOfSample(const TFrameRGB& frame, std::vector<TPaletteColour>& palette, std::string& error) {
  FramePtr sample = GridSample(frame, error);
  if (!sample) return false;
  char args[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", sample->width,
                sample->height, static_cast<int>(AV_PIX_FMT_RGB24));
  FilterChain chain;
  int err = BuildFilterChain(chain, true, args, "palettegen=max_colors=256:reserve_transparent=0", 1);
  if (err < 0) {
    error = AvErrorMessage("setting up palettegen", "the GIF palette", err);
    return false;
  }
  err = av_buffersrc_add_frame(chain.source, sample.get());
  if (err >= 0) err = av_buffersrc_add_frame(chain.source, nullptr);  // the end: palettegen answers now
  FramePtr result(av_frame_alloc());
  if (!result) err = AVERROR(ENOMEM);
  if (err >= 0) err = av_buffersink_get_frame(chain.sink, result.get());
  if (err < 0) {
    error = AvErrorMessage("running palettegen", "the GIF palette", err);
    return false;
  }
  if (result->format != AV_PIX_FMT_RGB32 || result->width * result->height < 1) {
    error = "palettegen gave a palette of an unexpected form";
    return false;
  }
  palette.clear();
  for (int y = 0; y < result->height; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(result->data[0] + static_cast<ptrdiff_t>(y) * result->linesize[0]);
    for (int x = 0; x < result->width && palette.size() < 256; ++x) {
      const TPaletteColour c{static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                             static_cast<uint8_t>(row[x])};
      const bool known = std::any_of(palette.begin(), palette.end(), [&](const TPaletteColour& p) {
        return p.Red == c.Red && p.Green == c.Green && p.Blue == c.Blue;
      });
      if (!known) palette.push_back(c);
    }
  }
  if (palette.empty()) error = "palettegen gave an empty palette";
  return !palette.empty();
}

}  // namespace

bool PaletteOf(const TFrameRGB& frame, std::vector<TPaletteColour>& palette, std::string& error) {
  if (frame.Width <= 0 || frame.Height <= 0 ||
      frame.Pixels.size() < static_cast<size_t>(frame.Width) * frame.Height * 3) {
    error = "no picture to reduce to 256 colours";
    return false;
  }
  return PaletteOfSample(frame, palette, error);
}

bool HoldsSnapshotPicture(const ShownPicture& picture) { return picture.frame != nullptr; }

TSnapshotPicture MakeSnapshotPicture(const ShownPicture& picture, bool withPalette) {
  TSnapshotPicture snapshot;
  snapshot.Picture = FullSizePicture(picture);
  if (withPalette && snapshot.Picture.Width > 0) {
    try {
      PaletteOf(snapshot.Picture, snapshot.Palette, snapshot.PaletteError);
    } catch (const std::bad_alloc&) {
      snapshot.Palette.clear();
      snapshot.PaletteError = "out of memory for the GIF palette";
    }
  }
  return snapshot;
}

}  // namespace engine
