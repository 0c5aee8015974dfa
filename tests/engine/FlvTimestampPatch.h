#pragma once
// Damages time stamps of an FLV file in place, as a faulty recorder or a broken copy leaves
// them: the time of one tag is moved while the rest of the file stays as it was. Plain C++, so
// that benchmarks use it too.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace flvpatch {

enum class Tag : unsigned char { Audio = 8, Video = 9 };

// Moves the time of the `index`-th tag of `kind` by `seconds` (back when negative); a negative
// index counts from the last tag (-1). A tag's time is 24 bits of milliseconds and 8 more
// above them, and wraps as FLV's clock does. False when the file cannot be read or written or
// holds no such tag.
inline bool ShiftTagTime(const std::string& path, Tag kind, int index, double seconds) {
  std::vector<unsigned char> data;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A 9-byte file header and the first previous-tag size, then tags of an 11-byte header,
  // their data and the size of the tag behind them.
  std::vector<std::size_t> tags;
  for (std::size_t at = 13; at + 11 <= data.size();) {
    if ((data[at] & 0x1F) == static_cast<unsigned char>(kind)) tags.push_back(at);
    const std::size_t size = std::size_t(data[at + 1]) << 16 | std::size_t(data[at + 2]) << 8 | data[at + 3];
    at += 11 + size + 4;
  }
  const long long which = index < 0 ? static_cast<long long>(tags.size()) + index : index;
  if (which < 0 || which >= static_cast<long long>(tags.size())) return false;
  unsigned char* t = &data[tags[static_cast<std::size_t>(which)] + 4];
  uint32_t ms = uint32_t(t[3]) << 24 | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
  ms += static_cast<uint32_t>(static_cast<int64_t>(seconds * 1000));
  t[0] = static_cast<unsigned char>(ms >> 16);
  t[1] = static_cast<unsigned char>(ms >> 8);
  t[2] = static_cast<unsigned char>(ms);
  t[3] = static_cast<unsigned char>(ms >> 24);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace flvpatch
