// Whether the preview player keeps real time on large, fast clips, beside ffplay on the same
// clips: each clip plays for a few seconds (five unless told), its sound going to SDL's "disk"
// driver, which takes samples at a sound card's pace and writes them to a file. Printed for each
// player, counted from its first picture: the pictures it showed and how many a second, the
// position it had reached, and the silent gaps over 10 ms in the sound (count, longest, all
// together) over that time; and the machine's load.
//
// Our pictures are those the player published (what the window paints); ffplay's are counted
// by a small library loaded into it (shim/present_log.cpp) that notes each picture it
// presents, with SDL's "dummy" video driver and a window the size of our panel; its position is
// the clock its -stats line shows.
//
// Usage: preview_realtime [--seconds S] [--load N] [--no-ffplay] [clip ...]
// Without clips two are made (needs the ffmpeg tool): 3840x2160 at 60 fps, H.264 with AAC, and
// 1920x1080 at 60 fps, HEVC with AAC, a moving pattern under grain that changes every frame,
// coded as a camera's encoder codes it, so that the decoder works as on a real recording.
// --load N keeps N threads busy beside the players the whole time (on 8 cores, 50 makes a
// machine as busy as a load average of 50).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BusyThreads.h"
#include "HeardSound.h"
#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Figures {
  int pictures = 0;
  double position = -1;  // seconds of the file reached
  std::string note;      // anything else the player told
};

void Print(const char* player, double seconds, const Figures& f, const std::string& raw) {
  const HeardSound heard = ReadHeardSound(raw, 2, 48000, seconds);
  std::printf(
      "  %-7s pictures: %4d (%5.1f a second); position after %.0f s: %6.3f s; sound heard %.3f s, "
      "gaps over 10 ms: %zu, longest %.0f ms, silent %.0f ms%s%s\n",
      player, f.pictures, f.pictures / seconds, seconds, f.position, heard.heardSeconds, heard.gapsMs.size(),
      heard.longestGapMs, heard.silentMs, f.note.empty() ? "" : "; ", f.note.c_str());
}

// Plays `clip` with our player for `seconds` after its first picture.
Figures PlayOurs(const std::string& clip, double seconds, const std::string& raw) {
  // Each play opens SDL's audio anew, which reads where the disk driver writes.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  Figures f;
  engine::NotificationQueue queue;
  engine::TFFPlayer player(queue.dispatcher());
  player.OnFileOpen = [](int64_t, int, int, int& w, int& h) {
    w = 240;  // the main window's picture panel
    h = 145;
  };
  int64_t position = -1;
  player.OnPosition = [&](int64_t pts) { position = pts; };
  // Each picture published is a new one; the one seen last is held, so that the next cannot
  // take its address.
  std::shared_ptr<const engine::ShownPicture> seen;
  std::optional<Clock::time_point> first;
  player.OnPicture = [&] {
    auto picture = player.CurrentPicture();
    if (!picture || picture == seen) return;
    seen = std::move(picture);
    ++f.pictures;
    if (!first) first = Clock::now();
    player.ScreenPicture();  // what the window does with each picture
  };
  if (!player.Open(clip, false)) {
    f.note = player.LastErrMsg;
    return f;
  }
  if (!queue.RunUntil([&] { return first.has_value(); }, 60s)) {
    f.note = "no picture";
    return f;
  }
  const auto end = *first + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  queue.RunUntil([&] { return Clock::now() >= end; }, 3600s);
  player.OnPicture = nullptr;
  f.position = position / 1e6;
  // What a snapshot costs the thread that asks: the whole frame, converted then.
  const auto asked = Clock::now();
  const engine::TFrameRGB whole = player.CurrentFrame();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  f.note = "a snapshot's whole frame " + std::to_string(whole.Width) + "x" + std::to_string(whole.Height) + " in " +
           std::to_string(static_cast<int>(ms)) + " ms";
  player.Stop();  // the disk driver writes out what it has
  return f;
}

std::vector<int64_t> ReadTimes(const std::string& file) {
  std::ifstream in(file);
  std::vector<int64_t> times;
  for (int64_t t = 0; in >> t;) times.push_back(t);
  return times;
}

// The last status line ffplay's -stats wrote: its clock, and the pictures it dropped.
std::string LastStatus(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string line, last;
  while (std::getline(text, line, '\r')) {
    const size_t start = line.find_last_of('\n');
    if (start != std::string::npos) line = line.substr(start + 1);
    if (line.find("A-V:") != std::string::npos) last = line;
  }
  return last;
}

// Plays `clip` with ffplay for `seconds` after its first picture, then ends it.
Figures PlayFfplay(const std::string& clip, double seconds, const std::string& raw, const std::string& dir) {
  Figures f;
  const std::string presents = dir + "/presents.txt", status = dir + "/ffplay-stats.txt";
  std::remove(presents.c_str());
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
                                  std::string("LD_PRELOAD=") + PRESENT_LOG_SHIM, "ZANTIV_PRESENT_LOG=" + presents};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "SDL_", 4) != 0 && std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.emplace_back(*e);
  }
  std::vector<std::string> args = {"ffplay", "-hide_banner", "-loglevel", "error", "-stats", "-autoexit",
                                   "-x",     "240",          "-y",        "145",   clip};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, status.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "ffplay", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    f.note = std::string("ffplay did not start: ") + std::strerror(spawned);
    return f;
  }
  // Its first picture starts the time.
  const auto deadline = Clock::now() + 60s;
  std::vector<int64_t> times;
  while ((times = ReadTimes(presents)).empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  if (!times.empty()) {
    const auto firstAt = Clock::time_point(std::chrono::microseconds(times.front()));
    std::this_thread::sleep_until(firstAt +
                                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  }
  kill(pid, SIGTERM);
  int exitStatus = 0;
  while (waitpid(pid, &exitStatus, 0) < 0 && errno == EINTR) {
  }
  times = ReadTimes(presents);
  if (times.empty()) {
    f.note = "no picture";
    return f;
  }
  for (const int64_t t : times) f.pictures += t - times.front() < static_cast<int64_t>(seconds * 1e6) ? 1 : 0;
  const std::string last = LastStatus(status);
  f.position = std::atof(last.c_str());
  const size_t dropped = last.find("fd=");
  if (dropped != std::string::npos)
    f.note = "pictures dropped (fd): " + std::to_string(std::atoi(last.c_str() + dropped + 3));
  return f;
}

bool HaveFfplay() { return std::system("ffplay -version >/dev/null 2>&1") == 0; }

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  double seconds = 5;
  unsigned load = 0;
  bool ffplay = true;
  std::vector<std::string> clips;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--load" && i + 1 < argc)
      load = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (a == "--no-ffplay")
      ffplay = false;
    else
      clips.push_back(a);
  }
  char pattern[] = "/tmp/preview_realtime.XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 1;
  const std::string dir = made;
  if (clips.empty()) {
    const struct {
      const char* name;
      const char* size;
      const char* encoder;
    } kinds[] = {
        {"4k60-h264-aac.mp4", "3840x2160", "-c:v libx264 -preset veryfast -crf 20"},
        {"1080p60-hevc-aac.mp4", "1920x1080", "-c:v libx265 -preset veryfast -crf 24 -x265-params log-level=none"}};
    for (const auto& k : kinds) {
      const std::string clip = dir + "/" + k.name;
      std::printf("making %s ...\n", k.name);
      std::fflush(stdout);
      const std::string command =
          "ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=s=" + std::string(k.size) +
          ":r=60:d=" + std::to_string(seconds + 3) +
          ",noise=alls=6:allf=t -f lavfi -i sine=frequency=440:sample_rate=48000 -shortest " + k.encoder +
          " -pix_fmt yuv420p -c:a aac -ac 2 " + clip;
      if (std::system(command.c_str()) != 0) {
        std::printf("the clip could not be made\n");
        std::filesystem::remove_all(dir);
        return 1;
      }
      clips.push_back(clip);
    }
  }
  ffplay = ffplay && *PRESENT_LOG_SHIM && HaveFfplay();
  std::printf("cores: %u; busy threads beside the players: %u; load average at the start: %s\n",
              std::thread::hardware_concurrency(), load, LoadAverage().c_str());
  const BusyThreads busy(load);
  const std::string raw = dir + "/sound.raw";
  for (const std::string& clip : clips) {
    std::printf("%s, %.0f s from the first picture:\n", clip.c_str(), seconds);
    Print("ours", seconds, PlayOurs(clip, seconds, raw), raw);
    if (ffplay) Print("ffplay", seconds, PlayFfplay(clip, seconds, raw, dir), raw);
    std::printf("  load average now: %s\n", LoadAverage().c_str());
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
