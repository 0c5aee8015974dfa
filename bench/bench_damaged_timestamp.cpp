// A damaged MPEG program stream, one video presentation time hours ahead, converted through the
// engine by 1 and by 8 simultaneous tasks: prints how much each output holds (size, length)
// against the input, what the rows' progress showed, and how long Stop took when the tasks
// were still running after a few seconds, with any failure Stop made them report. Then the same
// for a file whose picture really pauses for an hour (its length says so), which is filled
// with repeats until the Stop.
//
// Then damaged starts and gaps, each converted by the engine (convert_one, in a child) and by the
// ffmpeg tool with the same settings, to the MP4, AVI, FLV and DVD presets' settings: 20 s MPEG
// program and transport streams whose first picture or first sound packet is stamped 3000 s;
// Matroska files whose sound starts 60, 600 and 1800 s after the picture; transport streams
// missing 2.6 s and 0.5 s of sound (not whole seconds, or a beep moved by the gap would meet
// another second's flash). Prints each run's wall time, peak memory, output length and
// how far its beeps are from their flashes against the source. Giving another build's
// convert_one measures that build.
//
//   bench_damaged_timestamp [work folder] [seconds before Stop, default 5] [convert_one]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "ChildProcess.h"
#include "ConversionPresets.h"
#include "MpegTimestampPatch.h"
#include "SoundPictureMarks.h"
#include "engine/common/NotificationQueue.h"
#include "engine/conversion/FFmpegVCL.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kInputSeconds = 10;
constexpr double kBrokenTime = 9834.97;

double LengthOf(const std::string& path) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return -1;
  double seconds = -1;
  if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->duration > 0) seconds = ctx->duration / double(AV_TIME_BASE);
  avformat_close_input(&ctx);
  return seconds;
}

void RunTasks(const fs::path& work, const std::string& input, double inputSeconds, int tasks,
              double secondsBeforeStop) {
  const fs::path out = work / ("out-" + fs::path(input).stem().string() + "-" + std::to_string(tasks));
  fs::remove_all(out);
  fs::create_directories(out);
  engine::NotificationQueue queue;
  engine::TFFmpegVCL vcl(queue.dispatcher());
  std::vector<std::string> outputs;
  for (int i = 0; i < tasks; ++i) {
    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    const int task = vcl.AddTask(input, in);
    engine::TOutputOptions o;
    engine::ResetOutputOptions(o);
    o.VideoCodec = "mpeg4";
    o.AudioCodec = "libmp3lame";
    outputs.push_back((out / ("out" + std::to_string(i) + ".mp4")).string());
    if (task < 0 || !vcl.SetOutputFile(task, outputs.back(), o)) {
      std::cerr << "engine refused the task: " << vcl.LastErrMsg << "\n";
      return;
    }
  }
  std::map<int, engine::TProgressInfo> last;
  int notices = 0, failures = 0;
  bool done = false;
  vcl.OnProgress = [&](int, const engine::TProgressInfo& info) {
    ++notices;
    last[info.TaskIndex] = info;
  };
  std::string failure;
  vcl.OnTerminate = [&](int, const engine::TTerminateInfo& info) {
    if (info.TaskIndex < 0)
      done = true;
    else if (info.Exception)
      ++failures, failure = info.ExceptionMsg;
  };
  const auto start = Clock::now();
  vcl.Start(tasks);
  queue.RunUntil([&] { return done; }, std::chrono::milliseconds(static_cast<int>(secondsBeforeStop * 1000)));
  const double ran = std::chrono::duration<double>(Clock::now() - start).count();
  double stopSeconds = -1;
  uintmax_t bytesAtStop = 0;
  if (!done) {
    for (const auto& path : outputs) bytesAtStop += fs::exists(path) ? fs::file_size(path) : 0;
    const auto stopStart = Clock::now();
    vcl.Stop(true);
    stopSeconds = std::chrono::duration<double>(Clock::now() - stopStart).count();
    queue.RunUntil([&] { return done; }, std::chrono::seconds(5));
  }
  uintmax_t bytes = 0;
  double longest = 0;
  int kept = 0;
  for (const auto& path : outputs) {
    if (!fs::exists(path)) continue;
    ++kept;
    bytes += fs::file_size(path);
    longest = std::max(longest, LengthOf(path));
  }
  int64_t shownDuration = 0, shownSize = 0, shownTotal = 0;
  if (!last.empty()) {
    shownDuration = last.begin()->second.CurrentDuration;
    shownSize = last.begin()->second.CurrentSize;
    shownTotal = last.begin()->second.TotalDuration;
  }
  std::printf("%d task(s): %s after %.1f s\n", tasks, stopSeconds < 0 ? "finished" : "still running, stopped", ran);
  if (stopSeconds >= 0) {
    std::printf("  written before Stop: %.1f MB (%.1f MB a minute); Stop took %.2f s\n", bytesAtStop / 1e6,
                bytesAtStop / 1e6 / ran * 60, stopSeconds);
  }
  std::printf("  outputs kept: %d of %d, %.2f MB in all, longest %.1f s (input %.1f s)\n", kept, tasks, bytes / 1e6,
              longest, inputSeconds);
  std::printf("  progress notices: %d; task 0's row last showed %lld%% / %.1f s / %.2f MB\n", notices,
              shownTotal > 0 ? static_cast<long long>(shownDuration * 100 / shownTotal) : 0LL, shownDuration / 1e6,
              shownSize / 1e6);
  std::printf("  tasks reporting a failure: %d%s%s\n", failures, failure.empty() ? "" : " - ", failure.c_str());
}

// The largest distance between a beep and its flash, against the same in the source, in
// milliseconds, and how many marks the output keeps of the source's.
std::string SyncOf(const std::string& source, const std::string& output) {
  const auto before = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(source));
  const auto after = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(output));
  double worst = 0;
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    worst = std::max(worst, std::fabs(after[i] - before[i]));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%zu/%zu marks, worst %.0f ms", after.size(), before.size(), worst * 1000);
  return text;
}

void CompareOne(const std::string& who, const std::vector<std::string>& argv, const std::string& source,
                const std::string& output, const char* preset) {
  std::error_code ec;
  fs::remove(output, ec);
  rusage usage{};
  const auto start = Clock::now();
  // Bounded, so that a run that would fill hours or take the machine's memory ends.
  const int rc = Run(argv, &usage, 120, rlim_t(2) << 30);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("    %-6s %-4s %s: %6.2f s, peak %5ld MB, length %8.2f s, %s\n", who.c_str(), preset,
              rc == 0 ? "done  " : "FAILED", seconds, usage.ru_maxrss / 1024, LengthOf(output),
              fs::exists(output) ? SyncOf(source, output).c_str() : "no output");
}

void CompareWithTool(const fs::path& work, const std::string& convertOne,
                     const std::vector<std::pair<std::string, std::string>>& inputs,
                     const std::vector<std::string>& presetNames) {
  for (const auto& [input, source] : inputs) {
    std::printf("  %s\n", fs::path(input).filename().c_str());
    for (const Preset& p : Presets()) {
      if (std::find(presetNames.begin(), presetNames.end(), p.name) == presetNames.end()) continue;
      const std::string out = (work / ("cmp-out" + std::string(p.extension))).string();
      std::vector<std::string> engine = {convertOne, input, out};
      engine.insert(engine.end(), p.engine.begin(), p.engine.end());
      CompareOne("engine", engine, source, out, p.name);
      std::vector<std::string> tool = {"ffmpeg", "-y", "-hide_banner", "-loglevel", "quiet", "-nostdin", "-i", input};
      tool.insert(tool.end(), p.tool.begin(), p.tool.end());
      tool.push_back(out);
      CompareOne("tool", tool, source, out, p.name);
    }
  }
}

bool MakeFile(const std::vector<std::string>& args, const std::string& path) {
  std::vector<std::string> argv = {"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  return Run(argv) == 0;
}

int DamagedStartsAndGaps(const fs::path& work, const std::string& convertOne) {
  std::printf("\ndamaged starts and gaps: engine (%s) against the ffmpeg tool\n", convertOne.c_str());
  std::vector<std::pair<std::string, std::string>> starts;
  for (const char* container : {"mpg", "ts"}) {
    const std::string source = (work / ("marks." + std::string(container))).string();
    if (!MakeFile(sound_picture::MpegFlashAndBeepArgs(20), source)) return 1;
    starts.push_back({source, source});
    for (unsigned char stream : {mpegpatch::kVideo, mpegpatch::kAudio}) {
      const std::string damaged =
          (work /
           (std::string(stream == mpegpatch::kVideo ? "first-picture-3000s." : "first-sound-3000s.") + container))
              .string();
      fs::copy_file(source, damaged, fs::copy_options::overwrite_existing);
      if (!mpegpatch::SetPacketTime(damaged, stream, 0, 3000)) return 1;
      starts.push_back({damaged, source});
    }
  }
  CompareWithTool(work, convertOne, starts, {"MP4", "AVI", "FLV", "DVD"});

  std::vector<std::pair<std::string, std::string>> late;
  for (int lateBy : {60, 600, 1800}) {
    const std::string path = (work / ("sound-" + std::to_string(lateBy) + "s-late.mkv")).string();
    const std::string beep = "aevalsrc='0.6*sin(2*PI*1000*t)*gte(t\\,0.9)*lt(mod(t\\,1)\\,0.2)':s=48000:d=10";
    const std::string flash = "color=c=black:s=320x240:r=25:d=" + std::to_string(lateBy + 10) +
                              ",drawbox=c=white:t=fill:enable='gte(t\\," + std::to_string(lateBy) +
                              ".9)*lt(mod(t\\,1)\\,0.2)'";
    if (!MakeFile({"-itsoffset", std::to_string(lateBy),
                   "-f",         "lavfi",
                   "-i",         beep,
                   "-f",         "lavfi",
                   "-i",         flash,
                   "-map",       "1:v",
                   "-map",       "0:a",
                   "-c:v",       "mpeg4",
                   "-q:v",       "5",
                   "-c:a",       "aac"},
                  path))
      return 1;
    late.push_back({path, path});
  }
  CompareWithTool(work, convertOne, late, {"MP4", "AVI"});

  std::vector<std::pair<std::string, std::string>> gaps;
  for (const auto& [name, gap] : {std::pair{"2.6s", "8\\,10.6"}, std::pair{"0.5s", "8\\,8.5"}}) {
    const std::string path = (work / (std::string("sound-gap-") + name + ".ts")).string();
    if (!MakeFile(sound_picture::MpegFlashAndBeepArgs(20, std::string("aselect='not(between(t\\,") + gap + "))'"),
                  path))
      return 1;
    gaps.push_back({path, path});
  }
  CompareWithTool(work, convertOne, gaps, {"AVI", "MP4"});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zantiv-bench-damaged";
  const double secondsBeforeStop = argc > 2 ? std::atof(argv[2]) : 5;
  fs::create_directories(work);
  const std::string input = (work / "damaged.mpg").string();
  const int rc = Run({"ffmpeg",       "-y",
                      "-hide_banner", "-loglevel",
                      "error",        "-nostdin",
                      "-f",           "lavfi",
                      "-i",           "testsrc2=size=640x480:rate=25:duration=10",
                      "-f",           "lavfi",
                      "-i",           "sine=frequency=440:sample_rate=48000:duration=10",
                      "-c:v",         "mpeg2video",
                      "-b:v",         "600k",
                      "-c:a",         "mp2",
                      input});
  if (rc != 0 || !mpegpatch::SetVideoPresentationTime(input, 10, kBrokenTime)) {
    std::cerr << "could not make the damaged input\n";
    return 1;
  }
  av_log_set_level(AV_LOG_QUIET);
  std::printf(
      "input: %.2f MB MPEG program stream, %.0f s, one video presentation time at %.2f s; to MP4 (MPEG-4, MP3)\n",
      fs::file_size(input) / 1e6, kInputSeconds, kBrokenTime);
  for (int tasks : {1, 8}) RunTasks(work, input, kInputSeconds, tasks, secondsBeforeStop);

  const std::string gap = (work / "gap.mkv").string();
  if (Run({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
           "testsrc2=size=640x480:rate=25:duration=2", "-vf", "setpts=PTS+gte(N\\,49)*3600/TB", "-c:v", "mpeg4",
           gap}) != 0) {
    std::cerr << "could not make the input with a gap\n";
    return 1;
  }
  std::printf("input: %.2f MB Matroska, 2 s of picture, the last one an hour later (stated length 3602 s); to MP4\n",
              fs::file_size(gap) / 1e6);
  for (int tasks : {1, 8}) RunTasks(work, gap, 3602, tasks, secondsBeforeStop);
  const std::string convertOne = argc > 3 ? argv[3] : (fs::absolute(argv[0]).parent_path() / "convert_one").string();
  return DamagedStartsAndGaps(work, convertOne);
}
