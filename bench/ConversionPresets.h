#pragma once
// The settings of the program's presets of each kind as the engine's convert_one and as the
// ffmpeg tool take them, for benches that compare the two on the same files.
#include <string>
#include <vector>

struct Preset {
  const char* name;
  const char* extension;
  std::vector<std::string> engine;
  std::vector<std::string> tool;
};

inline const std::vector<Preset>& Presets() {
  static const std::vector<Preset> presets = {
      {"MP4",
       ".mp4",
       {"--vcodec", "mpeg4", "--acodec", "libmp3lame", "--size", "320x240", "--rate", "25", "--vb", "528000", "--ab",
        "128000", "--ac", "2", "--ar", "44100"},
       {"-c:v", "mpeg4", "-s", "320x240", "-r", "25", "-b:v", "528k", "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2",
        "-ar", "44100"}},
      {"AVI",
       ".avi",
       {"--vcodec", "mpeg4", "--acodec", "libmp3lame", "--vb", "816000", "--ab", "128000", "--ac", "2", "--ar",
        "48000"},
       {"-c:v", "mpeg4", "-b:v", "816k", "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2", "-ar", "48000"}},
      {"FLV",
       ".flv",
       {"--acodec", "libmp3lame", "--rate", "25", "--vb", "816000", "--ab", "128000", "--ac", "2", "--ar", "22050"},
       {"-c:v", "flv", "-r", "25", "-b:v", "816k", "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2", "-ar", "22050"}},
      {"DVD", ".mpg", {"--target", "dvd", "--norm", "PAL", "--vb", "-1000"}, {"-target", "pal-dvd"}},
      {"M4A", ".m4a", {"--novideo", "--acodec", "libfaac", "--ab", "128000"}, {"-vn", "-c:a", "aac", "-b:a", "128k"}},
      {"MKV",
       ".mkv",
       {"--vcodec", "mpeg4", "--acodec", "libmp3lame", "--vb", "816000", "--ab", "128000"},
       {"-c:v", "mpeg4", "-b:v", "816k", "-c:a", "libmp3lame", "-b:a", "128k"}},
  };
  return presets;
}

// The preset of that name; the first when there is none.
inline const Preset& PresetNamed(const std::string& name) {
  for (const Preset& p : Presets()) {
    if (name == p.name) return p;
  }
  return Presets().front();
}
