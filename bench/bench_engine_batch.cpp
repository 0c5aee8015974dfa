// Converts a batch of eight generated clips (phone, AVI, VCD and audio settings mixed) through the
// engine with 1, 2 and 4 simultaneous tasks, and the same batch with the ffmpeg command-line tool
// run by `xargs -P` at the same concurrency. Prints the makespans, their ratio and the peak memory
// of both: the largest sum of the processes' proportional set sizes (PSS) seen at one moment, so
// that the libraries the tool's processes share count once.
//
//   bench_engine_batch [work folder]        (default: a folder under /tmp, kept for the next run)
//   bench_engine_batch --memory [work folder]
//   bench_engine_batch --tail [runs] [work folder]
//   bench_engine_batch --mixed [runs] [work folder]      (MIXED_TASKS=n: n tasks instead of 40;
//                                                         MIXED_AT=4 or 8: that many at a time only)
//
// Each engine batch runs in a child process of its own so that its memory is its own.
// `--memory` instead converts a long batch of 40 files one at a time (HD and SD clips to MP4, AVI,
// 3GP, VCD and MP3) and prints its peak memory against that of the largest of its tasks run
// alone: memory a task leaves behind in the allocator shows as a batch peak above any task's.
// `--tail` runs eight short tasks and a long 1080p x264 task last, eight at a time, against the
// long task alone: the run's last task is to have the cores the others leave. `--mixed` runs the
// long batch's kinds on grainy moving footage 4 and 8 at a time, against `xargs -P` of the tool.
// Both print each run with the load average at its start, then the medians; `--mixed` also
// prints how many cores each run kept busy, left idle, and lost to the host (a virtual machine's
// steal), which falls on the engine's and the tool's runs unevenly.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "ChildProcess.h"
#include "PssSampler.h"
#include "engine/common/NotificationQueue.h"
#include "engine/conversion/FFmpegVCL.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Job {
  std::string name;                  // clip base name
  std::string extension;             // output extension
  std::vector<std::string> cliArgs;  // the ffmpeg tool's output options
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
      {"clip1",
       ".3gp",
       {"-c:v", "h263", "-s", "176x144", "-r", "15", "-b:v", "192000", "-c:a", "libopencore_amrnb", "-ar", "8000",
        "-ac", "1", "-b:a", "12200"},
       PhoneOptions},
      {"clip2",
       ".avi",
       {"-c:v", "mpeg4", "-vtag", "XVID", "-b:v", "1000000", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100",
        "-ac", "2"},
       AviOptions},
      {"clip3", ".mpg", {"-target", "pal-vcd"}, VcdOptions},
      {"clip4", ".mp3", {"-vn", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100", "-ac", "2"}, AudioOptions},
      {"clip5",
       ".3gp",
       {"-c:v", "h263", "-s", "176x144", "-r", "15", "-b:v", "192000", "-c:a", "libopencore_amrnb", "-ar", "8000",
        "-ac", "1", "-b:a", "12200"},
       PhoneOptions},
      {"clip6",
       ".avi",
       {"-c:v", "mpeg4", "-vtag", "XVID", "-b:v", "1000000", "-c:a", "libmp3lame", "-b:a", "128000", "-ar", "44100",
        "-ac", "2"},
       AviOptions},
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
    if (info.TaskIndex < 0)
      done = true;
    else if (!info.Finished) {
      allFinished = false;
      std::cerr << "task " << info.TaskIndex << " did not finish: " << info.ExceptionMsg << "\n";
    }
  };
  vcl.Start(threads);
  queue.RunUntil([&] { return done; }, std::chrono::minutes(30));
  return done && allFinished;
}

std::string Clip(const fs::path& work, const Job& job) { return (work / "in" / (job.name + ".mp4")).string(); }

bool MakeClips(const fs::path& work) {
  fs::create_directories(work / "in");
  for (const auto& job : Jobs()) {
    if (fs::exists(Clip(work, job))) continue;
    // Eight seconds of 640x360 test pattern at 25 fps with stereo tone, the kind of file a phone records.
    const int rc = Run({"ffmpeg",       "-y",
                        "-hide_banner", "-loglevel",
                        "error",        "-nostdin",
                        "-f",           "lavfi",
                        "-i",           "testsrc2=size=640x360:rate=25:duration=8",
                        "-f",           "lavfi",
                        "-i",           "sine=frequency=440:sample_rate=48000:duration=8",
                        "-ac",          "2",
                        "-c:v",         "libx264",
                        "-preset",      "fast",
                        "-pix_fmt",     "yuv420p",
                        "-c:a",         "aac",
                        Clip(work, job)});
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
  const char* clip;  // "hd" or "sd"
  const char* extension;
  void (*options)(engine::TOutputOptions&);
};
const std::vector<MemoryJob>& MemoryKinds() {
  static const std::vector<MemoryJob> kinds = {{"hd", ".mp4", HdMp4Options},
                                               {"hd", ".avi", HdAviOptions},
                                               {"sd", ".3gp", PhoneOptions},
                                               {"sd", ".mpg", VcdOptions},
                                               {"sd", ".mp3", AudioOptions}};
  return kinds;
}
constexpr int kLongBatch = 40;

std::string MemoryClip(const fs::path& work, const char* clip) {
  return (work / "in" / (std::string(clip) + ".mp4")).string();
}

bool MakeMemoryClips(const fs::path& work) {
  fs::create_directories(work / "in");
  for (const auto& [clip, size] : {std::pair{"hd", "1920x1080"}, std::pair{"sd", "640x360"}}) {
    if (fs::exists(MemoryClip(work, clip))) continue;
    // clang-format off
    const int rc = Run({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                        std::string("testsrc2=size=") + size + ":rate=25:duration=4", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2", "-c:v", "libx264", "-preset",
                        "fast", "-pix_fmt", "yuv420p", "-c:a", "aac", MemoryClip(work, clip)});
    // clang-format on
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
  std::printf(
      "long batch: %d tasks one at a time, rounds of 1080p->MP4 (x264), 1080p->AVI, 360p->3GP, 360p->VCD, "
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
  double cpuSeconds = 0;     // user and system time of the run's processes, all their threads
  double idleSeconds = 0;    // the machine's cores' idle time over the run, summed
  double stolenSeconds = 0;  // time the host gave the machine's virtual cores to others, summed
  bool ok = false;
};

// The machine's idle and stolen core seconds since it started, from /proc/stat.
struct MachineTimes {
  double idle = 0, stolen = 0;
  static MachineTimes Now() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {static_cast<double>(idle + iowait) / tick, static_cast<double>(steal) / tick};
  }
  void Since(const MachineTimes& start, Figures& f) const {
    f.idleSeconds = idle - start.idle, f.stolenSeconds = stolen - start.stolen;
  }
};

double CpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One conversion of a batch, for the engine and for the command-line tool alike.
struct Conversion {
  std::string input;
  std::string name;  // output file name, without folder
  void (*options)(engine::TOutputOptions&);
  std::vector<std::string> cliArgs;  // the ffmpeg tool's output options
};

// The kind of a conversion, by its output file: "mp4" (x264), "avi", ...
std::string Kind(const std::string& output) {
  const std::string extension = fs::path(output).extension().string();
  return extension.empty() ? "?" : extension.substr(1);  // "?": a process that ended as it was sampled
}

// In the engine's child process: the tasks converting now, kept in a file so that the memory
// sampler in the parent can tell what the largest sum was made of.
class LiveTasks {
 public:
  explicit LiveTasks(fs::path file) : file_(std::move(file)) {}
  engine::TFFmpegVCL::Converter Around(engine::TFFmpegVCL::Converter convert) {
    return [this, convert](const engine::TInputOptions& in, const engine::TOutputOptions& out,
                           const engine::ConversionControl& control, engine::ConversionProgress& progress) {
      const std::string name =
          Kind(out.FileName) + "/" + (control.maxCodecThreads > 0 ? std::to_string(control.maxCodecThreads) : "auto");
      Change(name, +1);
      const engine::ConversionResult result = convert(in, out, control, progress);
      Change(name, -1);
      return result;
    };
  }

 private:
  void Change(const std::string& name, int by) {
    std::lock_guard lock(mutex_);
    live_[name] += by;
    const fs::path next = file_.string() + ".new";
    {
      std::ofstream text(next);
      for (const auto& [kind, n] : live_)
        if (n > 0) text << n << "x " << kind << " ";
    }
    fs::rename(next, file_);
  }

  fs::path file_;
  std::mutex mutex_;
  std::map<std::string, int> live_;
};

// In a child process: the conversions through the engine, `threads` at a time. The child's exit
// status says whether every task finished, its run time comes back through a pipe; its memory is
// sampled from here, with the tasks converting at its largest.
Figures EngineRun(const fs::path& out, const std::vector<Conversion>& list, int threads,
                  std::string* peakMakeUp = nullptr) {
  fs::remove_all(out);
  fs::create_directories(out);
  int fds[2];
  if (pipe(fds) != 0) return {};
  const fs::path liveFile = out / "live-tasks.txt";
  // The child is this process's only one.
  PssSampler memory([](const std::string&) { return true; },
                    [liveFile](pid_t, const std::string&) {
                      std::ifstream live(liveFile);
                      std::string text;
                      std::getline(live, text);
                      return "engine [" + text + "]";
                    });
  std::fflush(nullptr);
  const MachineTimes machineAtStart = MachineTimes::Now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    av_log_set_level(AV_LOG_ERROR);  // as quiet as the command-line runs
    engine::NotificationQueue queue;
    bool allFinished = false;
    double seconds = 0;
    LiveTasks live(liveFile);
    {
      engine::TFFmpegVCL vcl(queue.dispatcher());
      vcl.SetConverter(live.Around(&engine::ConvertTask));
      // Timed from before the tasks are added: their opening and probing is part of the work, as
      // it is of each command-line run.
      const auto start = Clock::now();
      for (const auto& c : list) AddOrExit(vcl, c.input, (out / c.name).string(), c.options);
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
  MachineTimes::Now().Since(machineAtStart, f);
  f.cpuSeconds = CpuSeconds(usage);
  f.peakKiB = memory.Stop();
  if (peakMakeUp) *peakMakeUp = memory.PeakMakeUp();
  if (read(fds[0], &f.seconds, sizeof f.seconds) != sizeof f.seconds) f.seconds = -1;
  close(fds[0]);
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return f;
}

// The same conversions with the ffmpeg command-line tool, `xargs -P threads`: the makespan and
// the largest sum of the tool's processes' memory at one moment.
Figures ToolRun(const fs::path& out, const std::vector<Conversion>& list, int threads,
                std::string* peakMakeUp = nullptr) {
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path commands = out / "commands.txt";
  {
    std::ofstream lines(commands);
    for (const auto& c : list) {
      lines << "-y -hide_banner -loglevel error -nostdin -i " << c.input;
      for (const auto& a : c.cliArgs) lines << " " << a;
      lines << " " << (out / c.name).string() << "\n";
    }
  }
  PssSampler memory([](const std::string& command) { return command == "ffmpeg"; },
                    [](pid_t pid, const std::string&) { return Kind(PssSampler::LastArgument(pid)); });
  Figures f;
  const MachineTimes machineAtStart = MachineTimes::Now();
  const auto start = Clock::now();
  // xargs's usage counts the tool's processes it waited for.
  rusage usage{};
  const int rc = Run({"xargs", "-P", std::to_string(threads), "-L", "1", "-a", commands.string(), "ffmpeg"}, &usage);
  f.cpuSeconds = CpuSeconds(usage);
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  MachineTimes::Now().Since(machineAtStart, f);
  f.peakKiB = memory.Stop();
  if (peakMakeUp) *peakMakeUp = memory.PeakMakeUp();
  f.ok = rc == 0;
  return f;
}

std::vector<Conversion> SmallBatch(const fs::path& work) {
  std::vector<Conversion> list;
  for (const auto& job : Jobs()) list.push_back({Clip(work, job), job.name + job.extension, job.options, job.cliArgs});
  return list;
}

// ---- Several tasks at once on footage that looks real: pictures that move, with grain.

const std::vector<std::string>& HdCliArgs() {
  static const std::vector<std::string> args = {"-c:v", "libx264", "-b:v", "4000000", "-c:a", "aac", "-b:a", "128000"};
  return args;
}
const std::vector<std::string>& HdAviCliArgs() {
  static const std::vector<std::string> args = {"-c:v",       "mpeg4", "-vtag",  "XVID", "-b:v",  "4000000", "-c:a",
                                                "libmp3lame", "-b:a",  "128000", "-ar",  "44100", "-ac",     "2"};
  return args;
}

// `source`: a lavfi picture source, given its size.
bool MakeFootage(const fs::path& file, const std::string& source, const char* size, int seconds) {
  if (fs::exists(file)) return true;
  fs::create_directories(file.parent_path());
  const std::string picture = source + "=size=" + size + ":rate=25,noise=alls=12:allf=t+u,format=yuv420p";
  return Run({"ffmpeg",       "-y",
              "-hide_banner", "-loglevel",
              "error",        "-nostdin",
              "-f",           "lavfi",
              "-i",           picture,
              "-f",           "lavfi",
              "-i",           "sine=frequency=330:sample_rate=48000",
              "-t",           std::to_string(seconds),
              "-ac",          "2",
              "-c:v",         "libx264",
              "-preset",      "veryfast",
              "-crf",         "20",
              "-c:a",         "aac",
              file.string()}) == 0;
}

// Eight short conversions of small clips, then one long 1080p x264 conversion last.
std::vector<Conversion> TailBatch(const fs::path& work, Conversion* longAlone) {
  std::vector<Conversion> list;
  const std::vector<Job>& jobs = Jobs();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const fs::path clip = work / "in" / ("short" + std::to_string(i % 2) + ".mp4");
    list.push_back({clip.string(), "short" + std::to_string(i) + jobs[i].extension, jobs[i].options, jobs[i].cliArgs});
  }
  *longAlone = {(work / "in" / "long.mp4").string(), "long.mp4", HdMp4Options, HdCliArgs()};
  list.push_back(*longAlone);
  return list;
}

bool MakeTailClips(const fs::path& work) {
  return MakeFootage(work / "in" / "short0.mp4", "testsrc2", "640x360", 4) &&
         MakeFootage(work / "in" / "short1.mp4", "mandelbrot", "640x360", 4) &&
         MakeFootage(work / "in" / "long.mp4", "testsrc2", "1920x1080", 10);
}

// Rounds of 1080p -> MP4 (x264), 1080p -> AVI, 360p -> 3GP, 360p -> VCD, 360p -> MP3, each round
// on other footage.
std::vector<Conversion> MixedBatch(const fs::path& work, int count) {
  std::vector<Conversion> list;
  for (int i = 0; i < count; ++i) {
    const std::string variant = std::to_string((i / 5) % 2);
    const fs::path hd = work / "in" / ("hd" + variant + ".mp4"), sd = work / "in" / ("sd" + variant + ".mp4");
    const std::string n = "out" + std::to_string(i);
    switch (i % 5) {
      case 0:
        list.push_back({hd.string(), n + ".mp4", HdMp4Options, HdCliArgs()});
        break;
      case 1:
        list.push_back({hd.string(), n + ".avi", HdAviOptions, HdAviCliArgs()});
        break;
      default: {
        // The small clip's 3GP, VCD and MP3 conversions of the short batch.
        const Job& job = Jobs()[i % 5 == 2 ? 0 : i % 5 == 3 ? 2 : 3];
        list.push_back({sd.string(), n + job.extension, job.options, job.cliArgs});
        break;
      }
    }
  }
  return list;
}

bool MakeMixedClips(const fs::path& work) {
  return MakeFootage(work / "in" / "hd0.mp4", "testsrc2", "1920x1080", 3) &&
         MakeFootage(work / "in" / "hd1.mp4", "mandelbrot", "1920x1080", 3) &&
         MakeFootage(work / "in" / "sd0.mp4", "testsrc2", "640x360", 6) &&
         MakeFootage(work / "in" / "sd1.mp4", "mandelbrot", "640x360", 6);
}

std::string Load() {
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Eight short tasks and one long one last, eight at a time, against the long task alone.
int TailMain(const fs::path& work, int runs) {
  if (!MakeTailClips(work)) {
    std::cerr << "could not generate the clips with the ffmpeg tool\n";
    return 1;
  }
  Conversion longTask;
  const std::vector<Conversion> batch = TailBatch(work, &longTask);
  std::printf(
      "tail: 8 short 360p tasks (3GP, AVI, VCD, MP3), then 10 s of 1080p -> MP4 (x264) last, 8 at a time,\n"
      "against that long task alone; %d interleaved runs; %u cores\n",
      runs, std::max(1u, std::thread::hardware_concurrency()));
  std::printf("%-4s %12s %12s %8s   %s\n", "run", "batch s", "alone s", "ratio", "load average at the start");
  std::vector<double> batchTimes, aloneTimes, ratios;
  bool ok = true;
  for (int r = 0; r < runs; ++r) {
    const std::string load = Load();
    const Figures b = EngineRun(work / "tail-batch", batch, 8);
    const Figures a = EngineRun(work / "tail-alone", {longTask}, 1);
    ok = ok && a.ok && b.ok;
    batchTimes.push_back(b.seconds);
    aloneTimes.push_back(a.seconds);
    ratios.push_back(b.seconds / a.seconds);
    std::printf("%-4d %12.2f %12.2f %8.2f   %s\n", r + 1, b.seconds, a.seconds, b.seconds / a.seconds, load.c_str());
  }
  // Each pair ran under the same load: the median of the pairs' ratios, beside the medians' ratio.
  const double bm = Median(batchTimes), am = Median(aloneTimes);
  std::printf(
      "%-4s %12.2f %12.2f %8.2f   (medians; median of the pairs' ratios %.2f; at most 1.15 is the target)  "
      "load now %s\n",
      "med", bm, am, bm / am, Median(ratios), Load().c_str());
  return ok ? 0 : 1;
}

// The mixed batch, 4 and 8 at a time, engine against `xargs -P` of the tool.
int MixedMain(const fs::path& work, int runs, int count) {
  if (!MakeMixedClips(work)) {
    std::cerr << "could not generate the clips with the ffmpeg tool\n";
    return 1;
  }
  const std::vector<Conversion> batch = MixedBatch(work, count);
  std::printf(
      "mixed: %d tasks in rounds of 3 s 1080p -> MP4 (x264), 1080p -> AVI, 6 s 360p -> 3GP, VCD, MP3, on two\n"
      "kinds of grainy footage; %d interleaved runs; %u cores; memory is the largest sum of PSS at one moment\n",
      count, runs, std::max(1u, std::thread::hardware_concurrency()));
  std::printf("%-6s %4s %10s %10s %7s %12s %12s %7s   %s\n", "tasks", "run", "engine s", "ffmpeg s", "ratio",
              "engine MiB", "ffmpeg MiB", "ratio", "load average at the start");
  bool ok = true;
  const char* only = std::getenv("MIXED_AT");
  for (int threads : {4, 8}) {
    if (only && std::atoi(only) != threads) continue;
    std::vector<double> et, ft, em, fm, timeRatios, memoryRatios;
    for (int r = 0; r < runs; ++r) {
      const std::string load = Load();
      // Alternate which goes first, so that a change of load falls on both alike.
      Figures eng, cli;
      std::string engineMakeUp, toolMakeUp;
      if (r % 2) {
        eng = EngineRun(work / "mixed-engine", batch, threads, &engineMakeUp);
        cli = ToolRun(work / "mixed-cli", batch, threads, &toolMakeUp);
      } else {
        cli = ToolRun(work / "mixed-cli", batch, threads, &toolMakeUp);
        eng = EngineRun(work / "mixed-engine", batch, threads, &engineMakeUp);
      }
      ok = ok && eng.ok && cli.ok;
      et.push_back(eng.seconds), ft.push_back(cli.seconds), em.push_back(eng.peakKiB / 1024.0),
          fm.push_back(cli.peakKiB / 1024.0);
      timeRatios.push_back(et.back() / ft.back()), memoryRatios.push_back(em.back() / fm.back());
      std::printf("%-6d %4d %10.2f %10.2f %7.2f %12.1f %12.1f %7.2f   %s%s\n", threads, r + 1, eng.seconds, cli.seconds,
                  eng.seconds / cli.seconds, em.back(), fm.back(), em.back() / fm.back(), load.c_str(),
                  eng.ok && cli.ok ? "" : "  (a conversion failed)");
      // What each largest sum was made of, in MiB: the engine's one process with the tasks it
      // converted then (kind/codec threads), the tool's processes by their output.
      std::printf("%11s engine's peak: %s\n%11s tool's peak:   %s\n", "", engineMakeUp.c_str(), "", toolMakeUp.c_str());
      // Over the makespan, how many cores on average the run kept busy, how many sat idle, and how
      // many the host took away (a virtual machine's steal): the last is nobody's fault and
      // falls on both runs unevenly.
      std::printf(
          "%11s processor s: engine %.1f, tool %.1f; cores busy/idle/stolen on average: engine %.2f/%.2f/%.2f, "
          "tool %.2f/%.2f/%.2f\n",
          "", eng.cpuSeconds, cli.cpuSeconds, eng.cpuSeconds / eng.seconds, eng.idleSeconds / eng.seconds,
          eng.stolenSeconds / eng.seconds, cli.cpuSeconds / cli.seconds, cli.idleSeconds / cli.seconds,
          cli.stolenSeconds / cli.seconds);
    }
    std::printf("%-6d %4s %10.2f %10.2f %7.2f %12.1f %12.1f %7.2f   (medians; the pairs' ratios' medians: %.2f %.2f)\n",
                threads, "med", Median(et), Median(ft), Median(et) / Median(ft), Median(em), Median(fm),
                Median(em) / Median(fm), Median(timeRatios), Median(memoryRatios));
  }
  std::printf("ratios are engine / command line; the targets: time at most 1.00, memory at most 0.80\n");
  return ok ? 0 : 1;
}

// "[runs] [work folder]" after a mode's name.
int RunsArg(int argc, char** argv, int defaultRuns) { return argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRuns; }
fs::path WorkArg(int argc, char** argv, int at, const char* name) {
  return argc > at ? fs::path(argv[at]) : fs::temp_directory_path() / name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0)
    return MemoryMain(WorkArg(argc, argv, 2, "zantiv-bench-memory"));
  if (argc >= 2 && std::strcmp(argv[1], "--tail") == 0) {
    return TailMain(WorkArg(argc, argv, 3, "zantiv-bench-tail"), RunsArg(argc, argv, 3));
  }
  if (argc >= 2 && std::strcmp(argv[1], "--mixed") == 0) {
    const char* count = std::getenv("MIXED_TASKS");
    return MixedMain(WorkArg(argc, argv, 3, "zantiv-bench-mixed"), RunsArg(argc, argv, 3),
                     count ? std::max(5, std::atoi(count)) : kLongBatch);
  }
  const fs::path work = WorkArg(argc, argv, 1, "zantiv-bench-batch");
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
    const Figures cli = ToolRun(work / ("cli-" + std::to_string(threads)), SmallBatch(work), threads);
    const Figures eng = EngineRun(work / ("engine-" + std::to_string(threads)), SmallBatch(work), threads);
    allOk = allOk && cli.ok && eng.ok;
    std::printf("%-8d %12.2f %12.2f %8.2f %14.1f %14.1f %8.2f%s\n", threads, eng.seconds, cli.seconds,
                eng.seconds / cli.seconds, eng.peakKiB / 1024.0, cli.peakKiB / 1024.0,
                double(eng.peakKiB) / double(cli.peakKiB), eng.ok && cli.ok ? "" : "  (a conversion failed)");
  }
  std::printf("ratios are engine / command line; at most 1.00 is the target\n");
  return allOk ? 0 : 1;
}
