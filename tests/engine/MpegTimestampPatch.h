#pragma once
// Damages one time stamp of an MPEG program stream in place, as a bad sector or a faulty
// recorder leaves it: the presentation time of one video packet is overwritten while the rest
// of the file stays as it was. Plain C++, so that benchmarks use it too.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mpegpatch {

// Sets the presentation time of the `index`-th video packet that carries both a presentation
// and a decoding time (from 0) to `seconds`. MPEG-1 and MPEG-2 packet headers. False when the
// file cannot be read or written or holds no such packet.
inline bool SetVideoPresentationTime(const std::string& path, int index, double seconds) {
  std::vector<unsigned char> data;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const uint64_t ticks = static_cast<uint64_t>(seconds * 90000.0 + 0.5) & ((uint64_t(1) << 33) - 1);
  int seen = 0;
  for (std::size_t i = 0; i + 20 < data.size(); ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != 0xE0) continue;
    std::size_t at = i + 6;
    bool bothTimes = false;
    if ((data[at] >> 6) == 2) {  // MPEG-2: flags, then the header's length, then the times
      bothTimes = (data[at + 1] >> 6) == 3;
      at += 3;
    } else {  // MPEG-1: stuffing, an optional buffer size, then the times
      while (at < i + 20 && data[at] == 0xFF) ++at;
      if ((data[at] >> 6) == 1) at += 2;
      bothTimes = (data[at] >> 4) == 3;
    }
    if (!bothTimes || seen++ != index) continue;
    const unsigned char prefix = data[at] & 0xF0;
    data[at] = static_cast<unsigned char>(prefix | ((ticks >> 29) & 0x0E) | 1);
    data[at + 1] = static_cast<unsigned char>(ticks >> 22);
    data[at + 2] = static_cast<unsigned char>(((ticks >> 14) & 0xFE) | 1);
    data[at + 3] = static_cast<unsigned char>(ticks >> 7);
    data[at + 4] = static_cast<unsigned char>(((ticks << 1) & 0xFE) | 1);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
  }
  return false;
}

}  // namespace mpegpatch
