// Odd but true times and damaged ones, each file converted by one or more builds of the engine
// (convert_one, in a child) and by the ffmpeg tool with the same settings: prints, per file and
// output, how long each output is (and where it starts, when not at 0), whether the engine
// warned that the input ended early or failed, and, for the damaged files, how far the beeps
// are from their flashes against the clean source.
//
// The true files have the lengths a report of these faults gave: a screen still for 30 s, a
// capture idle for 20 s, a clip going on at 60 s, a voice recording's 15 s silence, a title
// held 12 s, slideshows. The damaged files are 20 s sources, 3000 s off on the first, a middle
// or the last packets of PS, TS, a two-programme TS, FLV, MKV and MP4 (tests/engine/TimeShapes.h).
//
//   bench_time_shapes WORK_FOLDER CONVERT_ONE [CONVERT_ONE ...]
//
// Each CONVERT_ONE is a build to measure (main's and this one's, say); runs are bounded to
// 120 s of processor time and 2 GB, so that a runaway shows as such.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "ChildProcess.h"
#include "ConversionPresets.h"
#include "SoundPictureMarks.h"
#include "TimeShapes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 20;  // of the damaged sources

struct Length {
  double seconds = -1;
  double start = 0;
};

Length LengthOf(const std::string& path) {
  Length length;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return length;
  if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->duration > 0) {
    length.seconds = ctx->duration / double(AV_TIME_BASE);
    if (ctx->start_time != AV_NOPTS_VALUE) length.start = ctx->start_time / double(AV_TIME_BASE);
  }
  avformat_close_input(&ctx);
  return length;
}

// How far the output's beeps are from their flashes against the source's, at worst, in ms.
std::string SyncOf(const std::string& source, const std::string& output) {
  const auto before = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(source));
  const auto after = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(output));
  if (after.empty()) return "no marks";
  double worst = 0;
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (std::fabs(after[i] - before[i]) > std::fabs(worst)) worst = after[i] - before[i];
  }
  char text[64];
  std::snprintf(text, sizeof text, "%zu/%zu marks, A/V %+.0f ms", after.size(), before.size(), worst * 1000);
  return text;
}

// What one conversion gave: its length and start, and what it said.
std::string Outcome(int rc, const std::string& output, const std::string& log, double seconds) {
  std::ostringstream text;
  const Length length = fs::exists(output) ? LengthOf(output) : Length{};
  if (length.seconds >= 0) {
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.2f s", length.seconds);
    text << figure;
    if (std::fabs(length.start) > 1) text << " from " << std::lround(length.start) << " s";
  } else {
    text << "no output";
  }
  std::ifstream said(log);
  std::string line;
  bool told = false;
  while (std::getline(said, line)) {
    const std::size_t early = line.find("ended early: ");
    if (early != std::string::npos) {
      const std::size_t from = early + 13;
      text << ", ENDED EARLY: " << line.substr(from, line.find(" could", from) - from);
      told = true;
    }
    if (line.rfind("conversion failed: ", 0) == 0) {
      text << ", FAILED: " << line.substr(19, 70);
      told = true;
    }
  }
  if (rc != 0 && !told) text << ", ended by its bounds";
  char took[32];
  std::snprintf(took, sizeof took, " [%.0f s]", seconds);
  text << took;
  return text.str();
}

std::string Convert(const std::vector<std::string>& argv, const std::string& output, const fs::path& work) {
  std::error_code ec;
  fs::remove(output, ec);
  const std::string log = (work / "convert.log").string();
  const auto start = std::chrono::steady_clock::now();
  const int rc = Run(argv, nullptr, 120, rlim_t(2) << 30, log.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return Outcome(rc, output, log, seconds);
}

// One file through each build and the tool.
void Compare(const fs::path& work, const std::vector<std::string>& builds, const std::string& input,
             const std::string& label, const std::vector<std::string>& presets, const std::string& marksSource) {
  for (const std::string& name : presets) {
    const Preset& p = PresetNamed(name);
    const std::string out = (work / ("out" + std::string(p.extension))).string();
    std::printf("| %s | %s |", label.c_str(), p.name);
    std::vector<std::string> tool = {"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", input};
    tool.insert(tool.end(), p.tool.begin(), p.tool.end());
    tool.push_back(out);
    std::string cell = Convert(tool, out, work);
    if (!marksSource.empty() && fs::exists(out)) cell += ", " + SyncOf(marksSource, out);
    std::printf(" %s |", cell.c_str());
    for (const std::string& build : builds) {
      std::vector<std::string> engine = {build, input, out};
      engine.insert(engine.end(), p.engine.begin(), p.engine.end());
      cell = Convert(engine, out, work);
      if (!marksSource.empty() && fs::exists(out)) cell += ", " + SyncOf(marksSource, out);
      std::printf(" %s |", cell.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

timeshapes::MakeFile Maker() {
  return [](const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> argv = {"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(output);
    return Run(argv) == 0;
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_time_shapes WORK_FOLDER CONVERT_ONE [CONVERT_ONE ...]\n");
    return 2;
  }
  av_log_set_level(AV_LOG_QUIET);
  const fs::path work = fs::absolute(argv[1]);
  fs::create_directories(work);
  const std::vector<std::string> builds(argv + 2, argv + argc);
  const timeshapes::MakeFile make = Maker();

  std::printf("| file | output | ffmpeg tool |");
  for (const std::string& build : builds) std::printf(" %s |", build.c_str());
  std::printf("\n|---|---|---|");
  for (std::size_t i = 0; i < builds.size(); ++i) std::printf("---|");
  std::printf("\n");

  for (const timeshapes::TrueShape& shape : timeshapes::TrueShapes(true)) {
    const std::string input = (work / shape.file).string();
    if (!make(shape.args, input)) return 1;
    char label[128];
    std::snprintf(label, sizeof label, "%s (%.1f s)", shape.file.c_str(), LengthOf(input).seconds);
    std::vector<std::string> presets = {"MP4", "AVI"};
    if (shape.sound) presets.push_back("M4A");
    Compare(work, builds, input, label, presets, "");
  }

  for (const timeshapes::Source& source : timeshapes::Sources(kSeconds)) {
    if (!make(source.args, (work / source.file).string())) return 1;
  }
  const std::vector<timeshapes::Damage> damages = timeshapes::Damages(kSeconds);
  for (std::size_t i = 0; i < damages.size(); ++i) {
    const timeshapes::Damage& d = damages[i];
    const std::string clean = (work / d.source).string();
    const std::string input =
        (work / ("damaged" + std::to_string(i) + fs::path(d.source).extension().string())).string();
    if (!d.apply(make, clean, input)) {
      std::fprintf(stderr, "could not make %s\n", d.name.c_str());
      return 1;
    }
    std::vector<std::string> presets = {"MP4", "AVI"};
    if (d.source == "marks-2prog.ts") presets.push_back("MKV");
    Compare(work, builds, input, d.name, presets, clean);
  }
  return 0;
}
