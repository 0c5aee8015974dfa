#include "player/SnapshotPalette.h"

#include <algorithm>

extern "C" {
#include <gif_lib.h>
}

namespace player {

namespace {

// The nearest palette colour of every colour, answered per cell of 8x8x8 colour values (the
// precision the palette was built at) and worked out the first time a cell is asked for; being
// off by less than a cell is made good by the error diffusion. A cell is searched only among
// the candidates of its box of 32x32x32 values: the colours that can be nearest to some point
// of the box. So a 1080p picture needs a few hundred thousand distance sums instead of half a
// billion, and the table of cells stays in the processor's cache.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<PaletteColour>& palette)
      : palette_(palette), cells_(size_t{1} << 15, -1), boxes_(512) {}

  int operator()(int r, int g, int b) {
    int16_t& cell = cells_[static_cast<size_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))];
    if (cell < 0) cell = static_cast<int16_t>(Search((r & ~7) + 4, (g & ~7) + 4, (b & ~7) + 4));
    return cell;
  }

 private:
  static int Square(int v) { return v * v; }

  int Search(int r, int g, int b) {
    const std::vector<uint8_t>& candidates = Candidates(r >> 5, g >> 5, b >> 5);
    int best = candidates.front(), bestDistance = 3 * 256 * 256;
    for (const uint8_t i : candidates) {
      const PaletteColour& p = palette_[i];
      const int d = Square(r - p.Red) + Square(g - p.Green) + Square(b - p.Blue);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

  // Every colour whose nearest point of the box is no farther than the farthest point of the
  // box is from the colour that is best at its worst: no other colour can win anywhere inside.
  const std::vector<uint8_t>& Candidates(int br, int bg, int bb) {
    std::vector<uint8_t>& list = boxes_[static_cast<size_t>(br << 6 | bg << 3 | bb)];
    if (!list.empty()) return list;
    const int lo[3] = {br << 5, bg << 5, bb << 5};
    std::vector<int> nearestPoint(palette_.size());
    int bestFarthest = 3 * 256 * 256;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int c[3] = {palette_[i].Red, palette_[i].Green, palette_[i].Blue};
      int nearSum = 0, farSum = 0;
      for (int k = 0; k < 3; ++k) {
        const int hi = lo[k] + 31;
        nearSum += c[k] < lo[k] ? Square(lo[k] - c[k]) : c[k] > hi ? Square(c[k] - hi) : 0;
        farSum += std::max(Square(c[k] - lo[k]), Square(hi - c[k]));
      }
      nearestPoint[i] = nearSum;
      bestFarthest = std::min(bestFarthest, farSum);
    }
    for (size_t i = 0; i < palette_.size(); ++i) {
      if (nearestPoint[i] <= bestFarthest) list.push_back(static_cast<uint8_t>(i));
    }
    return list;
  }

  const std::vector<PaletteColour>& palette_;
  std::vector<int16_t> cells_;
  std::vector<std::vector<uint8_t>> boxes_;  // candidates per box; empty until asked for
};

// giflib's median cut over a 5-bit-per-channel histogram.
bool MedianCutPalette(const engine::TFrameRGB& frame, std::vector<PaletteColour>& palette) {
  const size_t n = static_cast<size_t>(frame.Width) * frame.Height;
  std::vector<GifByteType> r(n), g(n), b(n), mapped(n);
  for (size_t i = 0; i < n; ++i) {
    r[i] = frame.Pixels[i * 3];
    g[i] = frame.Pixels[i * 3 + 1];
    b[i] = frame.Pixels[i * 3 + 2];
  }
  int size = 256;
  GifColorType colours[256] = {};
  if (GifQuantizeBuffer(static_cast<unsigned>(frame.Width), static_cast<unsigned>(frame.Height), &size, r.data(),
                        g.data(), b.data(), mapped.data(), colours) == GIF_ERROR) {
    return false;
  }
  palette.clear();
  for (int i = 0; i < std::clamp(size, 1, 256); ++i) palette.push_back({colours[i].Red, colours[i].Green, colours[i].Blue});
  // giflib's colours are kept to 5 bits a channel and rounded down: white would come out as
  // 248. Each colour becomes the mean of the pixels it stands for, so a flat area keeps its own.
  std::vector<uint64_t> sums(palette.size() * 3, 0), counts(palette.size(), 0);
  for (size_t i = 0; i < n; ++i) {
    const size_t c = mapped[i];
    if (c >= palette.size()) continue;
    sums[c * 3] += r[i];
    sums[c * 3 + 1] += g[i];
    sums[c * 3 + 2] += b[i];
    ++counts[c];
  }
  for (size_t c = 0; c < palette.size(); ++c) {
    if (counts[c] == 0) continue;
    const auto mean = [&](int k) { return static_cast<uint8_t>((sums[c * 3 + k] + counts[c] / 2) / counts[c]); };
    palette[c] = {mean(0), mean(1), mean(2)};
  }
  return true;
}

// An error carried in sixteenths, rounded to the nearest whole colour value (halves up). A shift,
// not a division: the sign of the error is a coin toss, and a branch on it costs more than
// the whole rest of the pixel.
int Sixteenths(int e) {
  return (e + 8) >> 4;
}

}  // namespace

bool ReduceTo256Colours(const engine::TFrameRGB& frame, IndexedPicture& out) {
  const int w = frame.Width, h = frame.Height;
  if (w <= 0 || h <= 0 || frame.Pixels.size() < static_cast<size_t>(w) * h * 3) return false;
  if (!MedianCutPalette(frame, out.Palette)) return false;
  NearestColour nearest(out.Palette);
  out.Indices.resize(static_cast<size_t>(w) * h);
  // Floyd-Steinberg. The errors for the next row are gathered in `below`, with one spare column
  // on each side so that the edges need no test; what falls off the picture is dropped. The
  // error for the right neighbour stays in `right`, out of memory, because every pixel waits
  // for it.
  std::vector<int> fromAbove(static_cast<size_t>(w + 2) * 3), below(fromAbove.size());
  for (int y = 0; y < h; ++y) {
    std::fill(below.begin(), below.end(), 0);
    const uint8_t* src = frame.Pixels.data() + static_cast<size_t>(y) * w * 3;
    uint8_t* dst = out.Indices.data() + static_cast<size_t>(y) * w;
    int right[3] = {0, 0, 0};
    for (int x = 0; x < w; ++x) {
      const int* carried = &fromAbove[static_cast<size_t>(x + 1) * 3];
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(src[x * 3 + c] + Sixteenths(carried[c] + right[c]), 0, 255);
      const int i = nearest(v[0], v[1], v[2]);
      dst[x] = static_cast<uint8_t>(i);
      const PaletteColour& p = out.Palette[static_cast<size_t>(i)];
      const int err[3] = {v[0] - p.Red, v[1] - p.Green, v[2] - p.Blue};
      int* under = &below[static_cast<size_t>(x + 1) * 3];
      for (int c = 0; c < 3; ++c) {
        right[c] = err[c] * 7;
        under[c - 3] += err[c] * 3;
        under[c] += err[c] * 5;
        under[c + 3] += err[c];
      }
    }
    std::swap(fromAbove, below);
  }
  return true;
}

}  // namespace player
