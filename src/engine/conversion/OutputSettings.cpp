#include "engine/conversion/OutputSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavutil/macros.h>
#include <libavutil/parseutils.h>
}

namespace engine {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Parses a whole decimal number; false on trailing garbage or an empty text.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

bool ParseWholeNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  value = std::atoi(text.c_str());
  return true;
}

std::string ExtensionOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(path.substr(dot + 1));
}

// By extension, with the corrections where the extension alone picks the wrong muxer.
const AVOutputFormat* MuxerForExtension(const std::string& ext) {
  if (ext.empty()) return nullptr;
  if (ext == "vob") return av_guess_format("dvd", nullptr, nullptr);  // DVD program stream, not plain MPEG-2 PS
  const std::string name = "output." + ext;
  return av_guess_format(nullptr, name.c_str(), nullptr);
}

}  // namespace

bool ParseFrameSize(const std::string& text, int& width, int& height) {
  const auto sep = text.find_first_of("*xX");
  if (sep == std::string::npos) return false;
  return ParseWholeNumber(text.substr(0, sep), width) && ParseWholeNumber(text.substr(sep + 1), height) && width > 0 &&
         height > 0;
}

bool ParseFrameRate(const std::string& text, AVRational& rate) {
  if (text.find_first_of("/:") != std::string::npos) {
    if (av_parse_video_rate(&rate, text.c_str()) < 0) return false;
    return rate.num > 0 && rate.den > 0;
  }
  double value = 0;
  if (!ParseNumber(text, value) || value <= 0 || value > 1000000) return false;
  if (std::fabs(value - std::round(value)) < 1e-6) {
    rate = AVRational{static_cast<int>(std::lround(value)), 1};
    return true;
  }
  // Texts such as "29.97" and "23.98" name the NTSC rates n*1000/1001.
  const double ntsc = std::round(value * 1.001);
  if (ntsc > 0 && std::fabs(ntsc / 1.001 - value) < 0.01) {
    rate = AVRational{static_cast<int>(ntsc) * 1000, 1001};
    return true;
  }
  rate = av_d2q(value, 1001000);
  return rate.num > 0 && rate.den > 0;
}

bool ParseAspect(const std::string& text, AVRational& aspect) {
  const auto colon = text.find(':');
  if (colon != std::string::npos) {
    double num = 0, den = 0;
    if (!ParseNumber(text.substr(0, colon), num) || !ParseNumber(text.substr(colon + 1), den)) return false;
    if (num <= 0 || den <= 0) return false;
    aspect = av_d2q(num / den, 255);
  } else {
    double value = 0;
    if (!ParseNumber(text, value) || value <= 0) return false;
    aspect = av_d2q(value, 255);
  }
  return aspect.num > 0 && aspect.den > 0;
}

const AVOutputFormat* ChooseMuxer(const TOutputOptions& out, std::string& error) {
  const AVOutputFormat* muxer = nullptr;
  if (!out.FileFormat.empty()) {
    muxer = av_guess_format(out.FileFormat.c_str(), nullptr, nullptr);
    if (!muxer) error = "Unknown output format \"" + out.FileFormat + "\"";
    return muxer;
  }
  if (out.TargetType != ttIgnore) {
    muxer = av_guess_format(DiscTarget(out.TargetType, ntPAL).muxer, nullptr, nullptr);
    if (!muxer) error = "This FFmpeg has no muxer for the disc target";
    return muxer;
  }
  muxer = MuxerForExtension(ExtensionOf(out.FileName));
  if (!muxer) {
    std::string ext = Lower(out.FileExt);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    muxer = MuxerForExtension(ext);
  }
  if (!muxer) {
    error = "No container format found for the output \"" + out.FileName + "\"" +
            (out.FileExt.empty() ? std::string() : " or the extension \"" + out.FileExt + "\"");
  }
  return muxer;
}

std::string EncoderAlias(const std::string& requested) {
  if (requested == "libfaac") return "aac";
  if (requested == "msmpeg4v1") return "msmpeg4v2";  // no MS-MPEG-4 v1 encoder exists
  return requested;
}

namespace {

// What each disc target sets. PAL and NTSC differ only in the height, the frame rate and the group
// of pictures, which DiscTarget adds.
struct DiscTargetRow {
  TOptionTargetType target;
  const char* muxer;
  const char* videoEncoder;
  const char* audioEncoder;
  int width, heightPal, heightNtsc;
  bool forceYuv420p;
  int64_t videoBitrate, maxRate, minRate;
  int bufferSize;
  bool scanOffset;
  int64_t audioBitrate;
  int sampleRate, channels, packetSize, muxRate;
  double preload;
};

// VCD: constant rate, stereo, and its first packs hold padding, so the stream's time starts after
// them. DVD: a packet is one sector.
// The table is read by its columns, so the formatter leaves it alone.
// clang-format off
constexpr DiscTargetRow kDiscTargets[] = {
  // target muxer   video         audio  width PAL  NTSC  420p   video    max      min      buffer      scan   audio   rate   ch pkt   mux rate   preload
  {ttVCD,  "vcd",  "mpeg1video", "mp2", 352,  288, 240,  false, 1150000, 1150000, 1150000, 40*1024*8,  false, 224000, 44100, 2, 2324, 2352*75*8, (36000 + 3 * 1200) / 90000.0},
  {ttSVCD, "svcd", "mpeg2video", "mp2", 480,  576, 480,  true,  2040000, 2516000, 0,       224*1024*8, true,  224000, 44100, 0, 2324, 0,         -1},
  {ttDVD,  "dvd",  "mpeg2video", "ac3", 720,  576, 480,  true,  6000000, 9000000, 0,       224*1024*8, false, 448000, 48000, 0, 2048, 1260000*8, -1},
};
// clang-format on

}  // namespace

DiscTargetSettings DiscTarget(TOptionTargetType target, TOptionNormType norm) {
  const bool pal = norm != ntNTSC;
  DiscTargetSettings s;
  s.target = target;
  s.norm = pal ? ntPAL : ntNTSC;
  for (const DiscTargetRow& row : kDiscTargets) {
    if (row.target != target) continue;
    s.muxer = row.muxer;
    s.videoEncoder = row.videoEncoder;
    s.audioEncoder = row.audioEncoder;
    s.width = row.width;
    s.height = pal ? row.heightPal : row.heightNtsc;
    s.frameRate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    s.gopSize = pal ? 15 : 18;
    s.forceYuv420p = row.forceYuv420p;
    s.videoBitrate = row.videoBitrate;
    s.maxRate = row.maxRate;
    s.minRate = row.minRate;
    s.bufferSize = row.bufferSize;
    s.scanOffset = row.scanOffset;
    s.audioBitrate = row.audioBitrate;
    s.sampleRate = row.sampleRate;
    s.channels = row.channels;
    s.packetSize = row.packetSize;
    s.muxRate = row.muxRate;
    s.preload = row.preload;
  }
  return s;
}

TOptionNormType DecideNorm(TOptionNormType requested, AVRational sourceRate, TOptionNormType fallback) {
  if (requested != ntAuto) return requested;
  if (sourceRate.num > 0 && sourceRate.den > 0) {
    const int64_t milli = static_cast<int64_t>(sourceRate.num) * 1000 / sourceRate.den;
    if (milli == 25000) return ntPAL;
    if (milli == 29970 || milli == 23976) return ntNTSC;
  }
  return fallback == ntNTSC ? ntNTSC : ntPAL;
}

unsigned CodecTagFromText(const std::string& text) {
  if (text.size() != 4) return 0;
  return MKTAG(text[0], text[1], text[2], text[3]);
}

}  // namespace engine
