#pragma once
// Damages time stamps of an MPEG program or transport stream in place, as a bad sector or a
// faulty recorder leaves them: the times of one packet are overwritten while the rest of the
// file stays as it was. Plain C++, so that benchmarks use it too.
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace mpegpatch {

constexpr unsigned char kVideo = 0xE0;  // the first MPEG video stream's id
constexpr unsigned char kAudio = 0xC0;  // the first MPEG audio stream's id

namespace detail {

constexpr uint64_t kWrap = uint64_t(1) << 33;

inline uint64_t ReadTime(const unsigned char* p) {
  return (uint64_t(p[0] & 0x0E) << 29) | (uint64_t(p[1]) << 22) | (uint64_t(p[2] & 0xFE) << 14) |
         (uint64_t(p[3]) << 7) | (uint64_t(p[4]) >> 1);
}

inline void WriteTime(unsigned char* p, uint64_t ticks) {
  ticks &= kWrap - 1;
  p[0] = static_cast<unsigned char>((p[0] & 0xF0) | ((ticks >> 29) & 0x0E) | 1);
  p[1] = static_cast<unsigned char>(ticks >> 22);
  p[2] = static_cast<unsigned char>(((ticks >> 14) & 0xFE) | 1);
  p[3] = static_cast<unsigned char>(ticks >> 7);
  p[4] = static_cast<unsigned char>(((ticks << 1) & 0xFE) | 1);
}

// Which packets count, and which of their times change.
enum class Times { PresentationAndDecoding, PresentationOfThoseWithBoth };

inline bool Load(const std::string& path, std::vector<unsigned char>& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

inline bool Save(const std::string& path, const std::vector<unsigned char>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// Calls `visit(at, hasDts)` for each packet header of `streamId` in `data` that counts, in
// order, `at` being where its presentation time lies (its decoding time follows); stops when
// `visit` gives false. MPEG-1 and MPEG-2 packet headers; in a transport stream a packet's
// header lies whole in one 188-byte piece.
template <class Visit>
void ScanPackets(const std::vector<unsigned char>& data, unsigned char streamId, Times which, Visit visit) {
  for (std::size_t i = 0; i + 24 < data.size(); ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != streamId) continue;
    std::size_t at = i + 6;
    bool pts = false, dts = false;
    if ((data[at] >> 6) == 2) {  // MPEG-2: flags, then the header's length, then the times
      pts = (data[at + 1] >> 7) == 1;
      dts = (data[at + 1] >> 6) == 3;
      at += 3;
    } else {  // MPEG-1: stuffing, an optional buffer size, then the times
      while (at < i + 22 && data[at] == 0xFF) ++at;
      if ((data[at] >> 6) == 1) at += 2;
      pts = (data[at] >> 5) == 1;
      dts = (data[at] >> 4) == 3;
    }
    if ((which == Times::PresentationAndDecoding ? pts : dts) && !visit(at, dts)) return;
  }
}

// Calls `change(ticks)` on the presentation time, and on the decoding time where there is one,
// of the `index`-th packet of `streamId` that carries a presentation time (from 0); or, with
// Times::PresentationOfThoseWithBoth, on the presentation time alone of the `index`-th packet
// that carries both. False when the file cannot be read or written or holds no such packet.
inline bool ChangeTimes(const std::string& path, unsigned char streamId, int index,
                        const std::function<uint64_t(uint64_t)>& change, Times which = Times::PresentationAndDecoding) {
  std::vector<unsigned char> data;
  if (!Load(path, data)) return false;
  int seen = 0;
  bool changed = false;
  ScanPackets(data, streamId, which, [&](std::size_t at, bool dts) {
    if (seen++ != index) return true;
    WriteTime(&data[at], change(ReadTime(&data[at])));
    if (dts && which == Times::PresentationAndDecoding) WriteTime(&data[at + 5], change(ReadTime(&data[at + 5])));
    changed = true;
    return false;
  });
  return changed && Save(path, data);
}

inline uint64_t Ticks(double seconds) { return static_cast<uint64_t>(static_cast<int64_t>(seconds * 90000.0 + 0.5)); }

}  // namespace detail

// How many packets of `streamId` carry a presentation time; 0 when the file cannot be read.
inline int TimedPackets(const std::string& path, unsigned char streamId) {
  std::vector<unsigned char> data;
  int count = 0;
  if (detail::Load(path, data)) {
    detail::ScanPackets(data, streamId, detail::Times::PresentationAndDecoding, [&](std::size_t, bool) {
      ++count;
      return true;
    });
  }
  return count;
}

// Sets the presentation time, and the decoding time where there is one, of the `index`-th
// packet of `streamId` that carries a presentation time to `seconds`.
inline bool SetPacketTime(const std::string& path, unsigned char streamId, int index, double seconds) {
  return detail::ChangeTimes(path, streamId, index, [seconds](uint64_t) { return detail::Ticks(seconds); });
}

// Moves the times of that packet by `seconds` (back when negative).
inline bool ShiftPacketTime(const std::string& path, unsigned char streamId, int index, double seconds) {
  return detail::ChangeTimes(path, streamId, index, [&](uint64_t ticks) {
    return static_cast<uint64_t>(static_cast<int64_t>(ticks) + static_cast<int64_t>(detail::Ticks(seconds)));
  });
}

// Sets only the presentation time of the `index`-th video packet that carries both times (from 0).
inline bool SetVideoPresentationTime(const std::string& path, int index, double seconds) {
  return detail::ChangeTimes(
      path, kVideo, index, [seconds](uint64_t) { return detail::Ticks(seconds); },
      detail::Times::PresentationOfThoseWithBoth);
}

}  // namespace mpegpatch
