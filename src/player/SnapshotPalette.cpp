#include "player/SnapshotPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixfmt.h>
}

#include "engine/common/AvHandles.h"
#include "engine/common/FFmpegError.h"
#include "engine/conversion/FilterChain.h"

namespace player {

namespace {

// palettegen spends its time on the distinct colours it has to sort, and a frame of video holds
// nearly as many as it has pixels: a 1080p frame would take it half a second. Every n-th pixel
// of every n-th row, about this many in all, gives a palette that serves the whole picture as
// well (the error diffusion makes up for the rest) in a tenth of the time.
constexpr double kSamplePixels = 1 << 17;

engine::FramePtr GridSample(const engine::TFrameRGB& frame, std::string& error) {
  const int step =
      std::max(1, static_cast<int>(std::ceil(std::sqrt(double(frame.Width) * frame.Height / kSamplePixels))));
  engine::FramePtr sample(av_frame_alloc());
  if (!sample) {
    error = "out of memory for the GIF palette's sample";
    return nullptr;
  }
  sample->format = AV_PIX_FMT_RGB24;
  sample->width = (frame.Width + step - 1) / step;
  sample->height = (frame.Height + step - 1) / step;
  const int err = av_frame_get_buffer(sample.get(), 0);
  if (err < 0) {
    error = engine::AvErrorMessage("allocating the sample", "the GIF palette", err);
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
bool PaletteOf(const engine::TFrameRGB& frame, std::vector<PaletteColour>& palette, std::string& error) {
  engine::FramePtr sample = GridSample(frame, error);
  if (!sample) return false;
  char args[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", sample->width,
                sample->height, static_cast<int>(AV_PIX_FMT_RGB24));
  engine::FilterChain chain;
  int err = engine::BuildFilterChain(chain, true, args, "palettegen=max_colors=256:reserve_transparent=0", 1);
  if (err < 0) {
    error = engine::AvErrorMessage("setting up palettegen", "the GIF palette", err);
    return false;
  }
  err = av_buffersrc_add_frame(chain.source, sample.get());
  if (err >= 0) err = av_buffersrc_add_frame(chain.source, nullptr);  // the end: palettegen answers now
  engine::FramePtr result(av_frame_alloc());
  if (!result) err = AVERROR(ENOMEM);
  if (err >= 0) err = av_buffersink_get_frame(chain.sink, result.get());
  if (err < 0) {
    error = engine::AvErrorMessage("running palettegen", "the GIF palette", err);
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
      const PaletteColour c{static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                            static_cast<uint8_t>(row[x])};
      const bool known = std::any_of(palette.begin(), palette.end(), [&](const PaletteColour& p) {
        return p.Red == c.Red && p.Green == c.Green && p.Blue == c.Blue;
      });
      if (!known) palette.push_back(c);
    }
  }
  if (palette.empty()) error = "palettegen gave an empty palette";
  return !palette.empty();
}

// The nearest palette colour of a colour, exactly: an approximate one (the best for the centre
// of a small cube of colours) costs up to 3 dB on a smooth picture, as the error diffusion
// turns the small misses into grain. The colour space is cut into cells of 4x4x4 values; a
// cell's candidates are the palette colours that can be nearest to some point of it: those
// whose nearest point of the cell is no farther than the farthest point of the cell is from the
// colour that is best at its worst. A cell's list is made the first time a pixel falls into it,
// from the list of its part of 8x8x8 values, made from that of its box of 32x32x32 values the
// same way. So a 1080p picture costs a few distance sums a pixel instead of 256.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<PaletteColour>& palette)
      : palette_(palette),
        cellStart_(size_t{1} << 18, -1),
        cellCount_(size_t{1} << 18, 0),
        boxes_(512),
        parts_(size_t{1} << 15) {
    all_.resize(palette.size());
    for (size_t i = 0; i < all_.size(); ++i) all_[i] = static_cast<uint8_t>(i);
  }

  int operator()(int r, int g, int b) {
    const uint32_t colour = static_cast<uint32_t>(r << 16 | g << 8 | b);
    // By the low bits of each channel: colours met together are near one another, and so are
    // their entries.
    uint32_t& known = recent_[static_cast<size_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31))];
    if (known >> 8 == colour + 1) return static_cast<int>(known & 255);
    const int best = Search(r, g, b);
    known = (colour + 1) << 8 | static_cast<uint32_t>(best);
    return best;
  }

 private:
  int Search(int r, int g, int b) {
    const size_t cell = static_cast<size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
    if (cellStart_[cell] < 0) FillCell(cell, r & ~3, g & ~3, b & ~3);
    const uint8_t* candidate = &cellLists_[static_cast<size_t>(cellStart_[cell])];
    const int* nearest = &cellBounds_[static_cast<size_t>(cellStart_[cell])];
    int best = candidate[0], bestDistance = 3 * 256 * 256;
    for (int n = 0; n < cellCount_[cell] && nearest[n] <= bestDistance; ++n) {
      const PaletteColour& p = palette_[candidate[n]];
      const int d = Square(r - p.Red) + Square(g - p.Green) + Square(b - p.Blue);
      if (d < bestDistance) {
        bestDistance = d;
        best = candidate[n];
      }
    }
    return best;
  }

  static int Square(int v) { return v * v; }

  void FillCell(size_t cell, int r, int g, int b) {
    std::vector<uint8_t>& box = boxes_[static_cast<size_t>((r >> 5) << 6 | (g >> 5) << 3 | (b >> 5))];
    if (box.empty()) Within(r & ~31, g & ~31, b & ~31, 32, all_, box);
    std::vector<uint8_t>& part = parts_[static_cast<size_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))];
    if (part.empty()) Within(r & ~7, g & ~7, b & ~7, 8, box, part);
    Within(r, g, b, 4, part, scratch_);
    // Nearest to the cell's centre first, each with how near it can come to any point of the
    // cell (its distance less the 2.6 from the centre to a corner, squared, rounded down): the
    // search stops at the first that cannot beat the best found.
    const double centre[3] = {r + 1.5, g + 1.5, b + 1.5};
    std::vector<std::pair<double, uint8_t>>& byDistance = byDistance_;
    byDistance.clear();
    for (const uint8_t i : scratch_) {
      const PaletteColour& p = palette_[i];
      byDistance.emplace_back(std::hypot(p.Red - centre[0], p.Green - centre[1], p.Blue - centre[2]), i);
    }
    std::sort(byDistance.begin(), byDistance.end());
    cellStart_[cell] = static_cast<int32_t>(cellLists_.size());
    cellCount_[cell] = static_cast<int16_t>(byDistance.size());
    for (const auto& [distance, i] : byDistance) {
      const double reach = std::max(0.0, distance - std::sqrt(3 * 1.5 * 1.5));
      cellLists_.push_back(i);
      cellBounds_.push_back(static_cast<int>(std::floor(reach * reach)));
    }
  }

  // The colours of `from` that can be nearest somewhere in the cube of `size` values from r, g, b.
  void Within(int r, int g, int b, int size, const std::vector<uint8_t>& from, std::vector<uint8_t>& out) const {
    const int lo[3] = {r, g, b};
    nearestPoint_.resize(from.size());
    int bestFarthest = 3 * 256 * 256;
    for (size_t n = 0; n < from.size(); ++n) {
      const PaletteColour& p = palette_[from[n]];
      const int c[3] = {p.Red, p.Green, p.Blue};
      int nearSum = 0, farSum = 0;
      for (int k = 0; k < 3; ++k) {
        const int hi = lo[k] + size - 1;
        nearSum += c[k] < lo[k] ? Square(lo[k] - c[k]) : c[k] > hi ? Square(c[k] - hi) : 0;
        farSum += std::max(Square(c[k] - lo[k]), Square(hi - c[k]));
      }
      nearestPoint_[n] = nearSum;
      bestFarthest = std::min(bestFarthest, farSum);
    }
    out.clear();
    for (size_t n = 0; n < from.size(); ++n) {
      if (nearestPoint_[n] <= bestFarthest) out.push_back(from[n]);
    }
  }

  const std::vector<PaletteColour>& palette_;
  // The answers for colours met lately: the colour plus one (so that 0 is free), then the
  // index. Most pixels are a colour met a moment before.
  std::vector<uint32_t> recent_ = std::vector<uint32_t>(size_t{1} << 15, 0);
  std::vector<uint8_t> all_;
  std::vector<int32_t> cellStart_;  // into cellLists_; -1 until the cell is asked for
  std::vector<int16_t> cellCount_;
  std::vector<uint8_t> cellLists_;
  std::vector<int> cellBounds_;              // beside cellLists_: the least squared distance into the cell
  std::vector<std::vector<uint8_t>> boxes_;  // candidates per box of 32 values; empty until asked for
  std::vector<std::vector<uint8_t>> parts_;  // the same per part of 8 values
  std::vector<uint8_t> scratch_;
  std::vector<std::pair<double, uint8_t>> byDistance_;  // FillCell's, kept to spare an allocation per cell
  mutable std::vector<int> nearestPoint_;
};

// Floyd-Steinberg over rows [top, bottom), each share of an error cut to a whole value toward
// zero, as FFmpeg's paletteuse does: an error of a value or two goes no further, so a smooth
// area stays calm instead of turning to grain. The errors for the next row are gathered in `below`,
// with one spare column on each side so that the edges need no test; what falls off the band is
// dropped. The error for the right neighbour stays in `right`, out of memory, because every
// pixel waits for it.
void DitherRows(const engine::TFrameRGB& frame, const std::vector<PaletteColour>& palette, int top, int bottom,
                uint8_t* indices) {
  const int w = frame.Width;
  NearestColour nearest(palette);
  std::vector<int> fromAbove(static_cast<size_t>(w + 2) * 3), below(fromAbove.size());
  for (int y = top; y < bottom; ++y) {
    std::fill(below.begin(), below.end(), 0);
    const uint8_t* src = frame.Pixels.data() + static_cast<size_t>(y) * w * 3;
    uint8_t* dst = indices + static_cast<size_t>(y) * w;
    int right[3] = {0, 0, 0};
    for (int x = 0; x < w; ++x) {
      const int* carried = &fromAbove[static_cast<size_t>(x + 1) * 3];
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(src[x * 3 + c] + carried[c] + right[c], 0, 255);
      const int i = nearest(v[0], v[1], v[2]);
      dst[x] = static_cast<uint8_t>(i);
      const PaletteColour& p = palette[static_cast<size_t>(i)];
      const int err[3] = {v[0] - p.Red, v[1] - p.Green, v[2] - p.Blue};
      int* under = &below[static_cast<size_t>(x + 1) * 3];
      for (int c = 0; c < 3; ++c) {
        right[c] = err[c] * 7 / 16;
        under[c - 3] += err[c] * 3 / 16;
        under[c] += err[c] * 5 / 16;
        under[c + 3] += err[c] / 16;
      }
    }
    std::swap(fromAbove, below);
  }
}

// The exact nearest colour costs several times the rest of a pixel, so a large picture is
// dithered in bands side by side. A band starts without the error of the row above it: one row
// in hundreds, which no eye and no error sum can tell.
constexpr int kBands = 4;
constexpr int kLeastBandRows = 128;

}  // namespace

bool ReduceTo256Colours(const engine::TFrameRGB& frame, IndexedPicture& out, std::string& error) {
  const int w = frame.Width, h = frame.Height;
  if (w <= 0 || h <= 0 || frame.Pixels.size() < static_cast<size_t>(w) * h * 3) {
    error = "no picture to reduce to 256 colours";
    return false;
  }
  if (!PaletteOf(frame, out.Palette, error)) return false;
  out.Indices.resize(static_cast<size_t>(w) * h);
  const int bands = std::clamp(h / kLeastBandRows, 1, kBands);
  std::vector<std::thread> helpers;
  int helped = 0;  // bands from the top taken by helper threads
  for (; helped < bands - 1; ++helped) {
    try {
      helpers.emplace_back(DitherRows, std::cref(frame), std::cref(out.Palette), h * helped / bands,
                           h * (helped + 1) / bands, out.Indices.data());
    } catch (const std::system_error&) {
      break;  // no thread to be had: this thread does the rest
    }
  }
  DitherRows(frame, out.Palette, h * helped / bands, h, out.Indices.data());
  for (std::thread& t : helpers) t.join();
  return true;
}

}  // namespace player
