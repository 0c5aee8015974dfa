#include "player/SnapshotPalette.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace player {

namespace {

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
  explicit NearestColour(const std::vector<engine::TPaletteColour>& palette)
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
      const engine::TPaletteColour& p = palette_[candidate[n]];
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
      const engine::TPaletteColour& p = palette_[i];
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
      const engine::TPaletteColour& p = palette_[from[n]];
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

  const std::vector<engine::TPaletteColour>& palette_;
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
void DitherRows(const engine::TFrameRGB& frame, const std::vector<engine::TPaletteColour>& palette, int top, int bottom,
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
      const engine::TPaletteColour& p = palette[static_cast<size_t>(i)];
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

bool MapOntoPalette(const engine::TFrameRGB& frame, const std::vector<engine::TPaletteColour>& palette,
                    std::vector<uint8_t>& indices, std::string& error) {
  const int w = frame.Width, h = frame.Height;
  if (w <= 0 || h <= 0 || frame.Pixels.size() < static_cast<size_t>(w) * h * 3) {
    error = "no picture to reduce to 256 colours";
    return false;
  }
  if (palette.empty() || palette.size() > 256) {
    error = "no palette of 1 to 256 colours for the picture";
    return false;
  }
  indices.resize(static_cast<size_t>(w) * h);
  const int bands = std::clamp(h / kLeastBandRows, 1, kBands);
  std::vector<std::thread> helpers;
  int helped = 0;  // bands from the top taken by helper threads
  for (; helped < bands - 1; ++helped) {
    try {
      helpers.emplace_back(DitherRows, std::cref(frame), std::cref(palette), h * helped / bands,
                           h * (helped + 1) / bands, indices.data());
    } catch (const std::system_error&) {
      break;  // no thread to be had: this thread does the rest
    }
  }
  DitherRows(frame, palette, h * helped / bands, h, indices.data());
  for (std::thread& t : helpers) t.join();
  return true;
}

}  // namespace player
