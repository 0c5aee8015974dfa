// Converts one file through the engine with the output options given on the command line,
// and prints the wall time. Used by run_bench.sh to time the engine against ffmpeg.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/conversion/TaskConversion.h"

namespace {

// Prints the accepted flags to stderr; every argument error below returns 2 after calling it.
void Usage() {
  std::fprintf(stderr,
               "usage: convert_one INPUT OUTPUT [--vcodec N] [--acodec N] [--size WxH] [--rate R] [--vb BITS]\n"
               "       [--ab BITS] [--ac N] [--ar HZ] [--aspect A] [--tag FOURCC] [--ext .EXT] [--vol N]\n"
               "       [--target vcd|svcd|dvd] [--norm PAL|NTSC] [--novideo] [--threads N]\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    Usage();
    return 2;
  }
  // Both option sets are reset to their defaults first, so only the flags given below override
  // anything.
  engine::TInputOptions in;
  engine::TOutputOptions out;
  engine::ResetInputOptions(in);
  engine::ResetOutputOptions(out);
  in.FileName = argv[1];
  out.FileName = argv[2];
  engine::ConversionControl control;
  // After INPUT and OUTPUT, flags come in flag-value pairs; --novideo is the only one that takes
  // no value.
  for (int i = 3; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--novideo") {
      out.DisableVideo = true;
      continue;
    }
    // A flag that needs a value but is last on the line ends the run as a usage error.
    if (i + 1 >= argc) {
      Usage();
      return 2;
    }
    const std::string v = argv[++i];
    // Numbers are read with atoi, so a non-numeric value becomes 0; an unknown --target gives
    // ttIgnore and an unknown --norm gives ntAuto.
    if (opt == "--vcodec") {
      out.VideoCodec = v;
      // Choosing libx264 also selects the libx264-default preset.
      if (v == "libx264") out.VideoPreset = "libx264-default";
    } else if (opt == "--acodec")
      out.AudioCodec = v;
    else if (opt == "--size")
      out.FrameSize = v;
    else if (opt == "--rate")
      out.FrameRate = v;
    else if (opt == "--vb")
      out.VideoBitrate = std::atoi(v.c_str());
    else if (opt == "--ab")
      out.AudioBitrate = std::atoi(v.c_str());
    else if (opt == "--ac")
      out.AudioChannels = std::atoi(v.c_str());
    else if (opt == "--ar")
      out.AudioSampleRate = std::atoi(v.c_str());
    else if (opt == "--aspect")
      out.FrameAspectRatio = v;
    else if (opt == "--tag")
      out.VideoTag = v;
    else if (opt == "--ext")
      out.FileExt = v;
    else if (opt == "--vol")
      out.AudioVolume = std::atoi(v.c_str());
    else if (opt == "--target")
      out.TargetType = v == "vcd"    ? engine::ttVCD
                       : v == "svcd" ? engine::ttSVCD
                       : v == "dvd"  ? engine::ttDVD
                                     : engine::ttIgnore;
    else if (opt == "--norm")
      out.NormType = v == "PAL" ? engine::ntPAL : v == "NTSC" ? engine::ntNTSC : engine::ntAuto;
    else if (opt == "--threads")
      control.maxCodecThreads = std::atoi(v.c_str());
    else {
      // Any unrecognised flag, and the value after it, is rejected rather than skipped.
      Usage();
      return 2;
    }
  }
  engine::ConversionProgress progress;
  const auto start = std::chrono::steady_clock::now();
  // Only the conversion itself is timed, not the parsing above.
  const engine::ConversionResult r = engine::ConvertTask(in, out, control, progress);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // bench_time_shapes reads this "conversion failed: " prefix at the start of a log line to report
  // a failure.
  if (!r.finished) {
    std::fprintf(stderr, "conversion failed: %s\n", r.error.c_str());
    return 1;
  }
  // A warning, such as input that ended early, still leaves the exit code at 0.
  if (!r.warning.empty()) std::fprintf(stderr, "warning: %s\n", r.warning.c_str());
  std::printf("%.3f s, %lld frames, %lld bytes\n", seconds, static_cast<long long>(progress.FrameNumber.load()),
              static_cast<long long>(progress.CurrentSize.load()));
  return 0;
}
