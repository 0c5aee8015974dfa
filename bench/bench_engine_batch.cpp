// Converts a batch of eight generated clips (phone, AVI, VCD and audio settings mixed) through the
// engine with 1, 2 and 4 simultaneous tasks, and the same batch with the ffmpeg command-line tool
// run by `xargs -P` at the same concurrency. Prints the makespans, their ratio and the peak memory
// of both: the engine's process against the sum of the command-line processes' peaks.
//
//   bench_engine_batch [work folder]        (default: a new folder under /tmp)
//   bench_engine_batch --memory [work folder]
//
// Each engine batch runs in a child process of its own so that its peak memory is its own.
// `--memory` instead converts a long batch of 40 files one at a time (HD and SD clips to MP4, AVI,
// 3GP, VCD and MP3) and prints its peak memory against that of the largest of its tasks run
// alone: memory a task leaves behind in the allocator shows as a batch peak above any task's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "ChildProcess.h"
#include "engine/common/NotificationQueue.h"
#include "engine/conversion/FFmpegVCL.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Job {
  std::string name;                       // clip base name
  std::string extension;                  // output extension
  std::vector<std::string> cliArgs;       // the ffmpeg tool's output options
  void (*options)(engine::TOutputOptions&);
};

void PhoneOptions(engine::TOutputOptions& o) {
  o.VideoCodec = "h263";
  o.FrameSize = "176x144";
  o.FrameRate = "15";
  o.VideoBitrate = 192000;
  o.AudioCodec = "libopencore_amrnb";
  o.AudioSampleRate = 8000;
  o.AudioChannels = 1;
  o.AudioBitrate = 12200;
}
void AviOptions(engine::TOutputOptions& o) {
  o.VideoCodec = "mpeg4";
  o.VideoTag = "XVID";
  o.VideoBitrate = 1000000;
  o.AudioCodec = "libmp3lame";
  o.AudioBitrate = 128000;
  o.AudioSampleRate = 44100;
  o.AudioChannels = 2;
}
void VcdOptions(engine::TOutputOptions& o) {
  o.TargetType = engine::ttVCD;
  o.NormType = engine::ntPAL;
}
void AudioOptions(engine::TOutputOptions& o) {
  o.DisableVideo = true;
  o.AudioCodec = "libmp3lame";
  o.AudioBitrate = 128000;
  o.AudioSampleRate = 44100;
  o.AudioChannels = 2;
}

const std::vector<Job>& Jobs() {
  static const std::vector<Job> jobs = {
      {"clip1", ".3gp", {"-c:v", "h263", "-s", "176x144", "-r", "15", "-b:v", "192000", "-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1", "-b:a", "12200"}, PhoneOptions},
      {"clip2", ".avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-b:v", "1000000", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100", "-ac", "2"}, AviOptions},
      {"clip3", ".mpg", {"-target", "pal-vcd"}, VcdOptions},
      {"clip4", ".mp3", {"-vn", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100", "-ac", "2"}, AudioOptions},
      {"clip5", ".3gp", {"-c:v", "h263", "-s", "176x144", "-r", "15", "-b:v", "192000", "-c:a", "libopencore_amrnb", "-ar", "8000", "-ac", "1", "-b:a", "12200"}, PhoneOptions},
      {"clip6", ".avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-b:v", "1000000", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100", "-ac", "2"}, AviOptions},
      {"clip7", ".mpg", {"-target", "pal-vcd"}, VcdOptions},
      {"clip8", ".mp3", {"-vn", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100", "-ac", "2"}, AudioOptions},
  };
  return jobs;
}

// In an engine batch's child process: a task the engine refuses ends the child.
void AddOrExit(engine::TFFmpegVCL& vcl, const std::string& input, const std::string& output,
               void (*options)(engine::TOutputOptions&)) {
  engine::TInputOptions in;
  engine::ResetInputOptions(in);
  const int task = vcl.AddTask(input, in);
  engine::TOutputOptions o;
  engine::ResetOutputOptions(o);
  options(o);
  if (task < 0 || !vcl.SetOutputFile(task, output, o)) {
    std::cerr << "engine refused " << input << " -> " << output << ": " << vcl.LastErrMsg << "\n";
    _exit(2);
  }
}

// Runs the engine's tasks, `threads` at a time, to the end of the run; true when every one finished.
bool RunToEnd(engine::TFFmpegVCL& vcl, engine::NotificationQueue& queue, int threads) {
  bool allFinished = true, done = false;
  vcl.OnTerminate = [&](int, const engine::TTerminateInfo& info) {
    if (info.TaskIndex < 0) done = true;
    else if (!info.Finished) {
      allFinished = false;
      std::cerr << "task " << info.TaskIndex << " did not finish: " << info.ExceptionMsg << "\n";
    }
  };
  vcl.Start(threads);
  queue.RunUntil([&] { return done; }, std::chrono::minutes(30));
  return done && allFinished;
}

// `--measure <file> <command...>`: runs the command and writes its peak resident size in KiB.
int MeasureMain(int argc, char** argv) {
  std::vector<std::string> command(argv + 3, argv + argc);
  rusage usage{};
  const int rc = Run(command, &usage);
  std::ofstream(argv[2]) << usage.ru_maxrss << "\n";
  return rc;
}

std::string Clip(const fs::path& work, const Job& job) { return (work / "in" / (job.name + ".mp4")).string(); }

bool MakeClips(const fs::path& work) {
  fs::create_directories(work / "in");
  for (const auto& job : Jobs()) {
    if (fs::exists(Clip(work, job))) continue;
    // Eight seconds of 640x360 test pattern at 25 fps with stereo tone, the kind of file a phone records.
    const int rc = Run({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin",
                        "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=8",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-ac", "2",
                        "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-c:a", "aac", Clip(work, job)});
    if (rc != 0) return false;
  }
  return true;
}

void HdMp4Options(engine::TOutputOptions& o) {
  o.VideoCodec = "libx264";
  o.VideoPreset = "libx264-default";
  o.VideoBitrate = 4000000;
  o.AudioCodec = "libfaac";
  o.AudioBitrate = 128000;
}
void HdAviOptions(engine::TOutputOptions& o) {
  AviOptions(o);
  o.VideoBitrate = 4000000;
}

// A long batch's tasks, in the order they run: rounds of the kinds below.
struct MemoryJob {
  const char* clip;                        // "hd" or "sd"
  const char* extension;
  void (*options)(engine::TOutputOptions&);
};
const std::vector<MemoryJob>& MemoryKinds() {
  static const std::vector<MemoryJob> kinds = {{"hd", ".mp4", HdMp4Options}, {"hd", ".avi", HdAviOptions},
                                               {"sd", ".3gp", PhoneOptions}, {"sd", ".mpg", VcdOptions},
                                               {"sd", ".mp3", AudioOptions}};
  return kinds;
}
constexpr int kLongBatch = 40;

std::string MemoryClip(const fs::path& work, const char* clip) { return (work / "in" / (std::string(clip) + ".mp4")).string(); }

bool MakeMemoryClips(const fs::path& work) {
  fs::create_directories(work / "in");
  for (const auto& [clip, size] : {std::pair{"hd", "1920x1080"}, std::pair{"sd", "640x360"}}) {
    if (fs::exists(MemoryClip(work, clip))) continue;
    const int rc = Run({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                        std::string("testsrc2=size=") + size + ":rate=25:duration=4", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2", "-c:v", "libx264", "-preset",
                        "fast", "-pix_fmt", "yuv420p", "-c:a", "aac", MemoryClip(work, clip)});
    if (rc != 0) return false;
  }
  return true;
}

// In a child process: `count` tasks of the long batch from `first` on, one at a time. Its peak
// resident size in KiB; negative when a task did not finish.
long LongBatchPeak(const fs::path& work, int first, int count) {
  const fs::path out = work / "memory";
  fs::create_directories(out);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    av_log_set_level(AV_LOG_ERROR);
    engine::NotificationQueue queue;
    bool allFinished = false;
    {
      engine::TFFmpegVCL vcl(queue.dispatcher());
      for (int i = first; i < first + count; ++i) {
        const MemoryJob& job = MemoryKinds()[static_cast<std::size_t>(i) % MemoryKinds().size()];
        AddOrExit(vcl, MemoryClip(work, job.clip), (out / ("out" + std::to_string(i) + job.extension)).string(),
                  job.options);
      }
      allFinished = RunToEnd(vcl, queue, 1);
    }
    _exit(allFinished ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

int MemoryMain(const fs::path& work) {
  if (!MakeMemoryClips(work)) {
    std::cerr << "could not generate the clips with the ffmpeg tool\n";
    return 1;
  }
  std::printf("long batch: %d tasks one at a time, rounds of 1080p->MP4 (x264), 1080p->AVI, 360p->3GP, 360p->VCD, "
              "360p->MP3 (4 s clips)\n",
              kLongBatch);
  long largest = 0;
  int largestKind = -1;
  for (int kind = 0; kind < static_cast<int>(MemoryKinds().size()); ++kind) {
    const long peak = LongBatchPeak(work, kind, 1);
    if (peak < 0) return 1;
    std::printf("  alone: %s -> %-5s %8.1f MiB\n", MemoryKinds()[static_cast<std::size_t>(kind)].clip,
                MemoryKinds()[static_cast<std::size_t>(kind)].extension, peak / 1024.0);
    if (peak > largest) largest = peak, largestKind = kind;
  }
  const auto start = Clock::now();
  const long batch = LongBatchPeak(work, 0, kLongBatch);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (batch < 0) return 1;
  std::printf("%-34s %8.1f MiB  (%s -> %s)\n", "largest single task, peak:", largest / 1024.0,
              MemoryKinds()[static_cast<std::size_t>(largestKind)].clip,
              MemoryKinds()[static_cast<std::size_t>(largestKind)].extension);
  std::printf("%-34s %8.1f MiB  (%.1f s)\n", "batch of 40, peak:", batch / 1024.0, seconds);
  std::printf("%-34s %8.2f\n", "batch / largest task:", double(batch) / double(largest));
  return 0;
}

struct Figures {
  double seconds = -1;
  long peakKiB = 0;
  bool ok = false;
};

// In a child process: the batch through the engine; the child's exit status says whether every
// task finished, its run time comes back through a pipe.
Figures EngineBatch(const fs::path& work, int threads) {
  const fs::path out = work / ("engine-" + std::to_string(threads));
  fs::remove_all(out);
  fs::create_directories(out);
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    av_log_set_level(AV_LOG_ERROR);  // as quiet as the command-line runs
    engine::NotificationQueue queue;
    bool allFinished = false;
    double seconds = 0;
    {
      engine::TFFmpegVCL vcl(queue.dispatcher());
      // Timed from before the tasks are added: their opening and probing is part of the work, as
      // it is of each command-line run.
      const auto start = Clock::now();
      for (const auto& job : Jobs()) AddOrExit(vcl, Clip(work, job), (out / (job.name + job.extension)).string(), job.options);
      allFinished = RunToEnd(vcl, queue, threads);
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) _exit(3);
    _exit(allFinished ? 0 : 1);
  }
  close(fds[1]);
  Figures f;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (read(fds[0], &f.seconds, sizeof f.seconds) != sizeof f.seconds) f.seconds = -1;
  close(fds[0]);
  f.peakKiB = usage.ru_maxrss;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return f;
}

// The same batch with the ffmpeg tool, `xargs -P threads`, each process measured by this program.
Figures CommandLineBatch(const fs::path& work, int threads, const std::string& self) {
  const fs::path out = work / ("cli-" + std::to_string(threads));
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path list = out / "commands.txt";
  {
    std::ofstream commands(list);
    int i = 0;
    for (const auto& job : Jobs()) {
      commands << (out / ("rss" + std::to_string(i++))).string() << " ffmpeg -y -hide_banner -loglevel error -nostdin -i " << Clip(work, job);
      for (const auto& a : job.cliArgs) commands << " " << a;
      commands << " " << (out / (job.name + job.extension)).string() << "\n";
    }
  }
  Figures f;
  const auto start = Clock::now();
  // Each line is "<peak file> ffmpeg <arguments>", run as "<this program> --measure <line>".
  const int rc = Run({"xargs", "-P", std::to_string(threads), "-L", "1", "-a", list.string(), self, "--measure"});
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.ok = rc == 0;
  for (std::size_t i = 0; i < Jobs().size(); ++i) {
    long kib = 0;
    std::ifstream(out / ("rss" + std::to_string(i))) >> kib;
    f.peakKiB += kib;
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--measure") == 0) return MeasureMain(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0) {
    return MemoryMain(argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "zantiv-bench-memory");
  }
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zantiv-bench-batch";
  const std::string self = fs::canonical("/proc/self/exe").string();
  if (!MakeClips(work)) {
    std::cerr << "could not generate the clips with the ffmpeg tool\n";
    return 1;
  }
  std::printf("batch: 8 clips of 8 s 640x360 H.264/AAC -> 2x 3GP phone, 2x AVI, 2x VCD, 2x MP3; %u cores\n",
              std::max(1u, std::thread::hardware_concurrency()));
  std::printf("%-8s %12s %12s %8s %14s %14s %8s\n", "tasks", "engine s", "ffmpeg s", "ratio", "engine MiB",
              "ffmpeg MiB", "ratio");
  bool allOk = true;
  for (int threads : {1, 2, 4}) {
    const Figures cli = CommandLineBatch(work, threads, self);
    const Figures eng = EngineBatch(work, threads);
    allOk = allOk && cli.ok && eng.ok;
    std::printf("%-8d %12.2f %12.2f %8.2f %14.1f %14.1f %8.2f%s\n", threads, eng.seconds, cli.seconds,
                eng.seconds / cli.seconds, eng.peakKiB / 1024.0, cli.peakKiB / 1024.0,
                double(eng.peakKiB) / double(cli.peakKiB), eng.ok && cli.ok ? "" : "  (a conversion failed)");
  }
  std::printf("ratios are engine / command line; at most 1.00 is the target\n");
  return allOk ? 0 : 1;
}
