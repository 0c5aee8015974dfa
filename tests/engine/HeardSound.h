#pragma once
// What a sound device played, read from the file SDL's "disk" driver writes (signed 16-bit
// samples, `channels` to a frame): where a steady tone was heard and where it fell silent. The
// disk driver takes samples at a sound card's pace and writes silence whenever the player had
// nothing queued, so a gap here is a gap the listener hears. Used by the tests and benchmarks.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct HeardSound {
  double playedSeconds = 0;    // all the device took, silence included
  double heardSeconds = 0;     // from the first sound heard to the last
  std::vector<double> gapsMs;  // the silences over 10 ms between them, in order
  double longestGapMs = 0;
  double silentMs = 0;  // all of them together
};

// A tone whose peaks are near 4096 (or near 1200 in a 5.1 mix turned stereo) comes near zero
// only at its zero crossings, for a sample or two. `window`: seconds from the first sound heard
// that are looked at; 0 for all of it.
inline HeardSound ReadHeardSound(const std::string& file, int channels, int rate, double window = 0) {
  HeardSound heard;
  if (channels <= 0 || rate <= 0) return heard;
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t frames = bytes.size() / (2 * static_cast<size_t>(channels));
  heard.playedSeconds = double(frames) / rate;
  auto silent = [&](size_t i) {
    for (int c = 0; c < channels; ++c) {
      int16_t v = 0;
      std::memcpy(&v, bytes.data() + (i * channels + c) * 2, 2);
      if (std::abs(v) >= 64) return false;
    }
    return true;
  };
  size_t first = 0, last = frames;
  while (first < frames && silent(first)) ++first;
  if (window > 0) last = std::min(last, first + static_cast<size_t>(window * rate));
  while (last > first && silent(last - 1)) --last;
  heard.heardSeconds = double(last - first) / rate;
  size_t run = 0;
  for (size_t i = first; i <= last; ++i) {
    if (i < last && silent(i)) {
      ++run;
      continue;
    }
    const double ms = run * 1000.0 / rate;
    if (ms > 10) {
      heard.gapsMs.push_back(ms);
      heard.silentMs += ms;
      if (ms > heard.longestGapMs) heard.longestGapMs = ms;
    }
    run = 0;
  }
  return heard;
}
