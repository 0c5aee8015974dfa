// Whether the preview player keeps real time on a large, fast clip: a 3840x2160 60 fps H.264
// clip with a steady 440 Hz tone plays for five seconds, its sound going to SDL's "disk" driver
// (which takes samples at the device's real pace) into a file. Printed: the position the player
// reported after five seconds, the silent gaps over 10 ms between the first and the last sound
// heard, their total, and the machine's load (the figures mean little on a busy machine).
// Usage: preview_realtime [clip] [seconds]   (without a clip two are made, a plain pattern and a
// grainy one that is harder to decode; needs the ffmpeg tool). Another size: preview_realtime "" 5 1280x720
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace std::chrono_literals;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Gaps {
  int over10ms = 0;
  double silentMs = 0;
  double longestMs = 0;
  double heardS = 0;  // from the first sound to the last
};

// Stereo signed 16-bit samples at 48 kHz; a sample is silent when both channels are near zero
// (the tone's peaks are near 4096, so only a zero crossing comes near, for one sample).
Gaps FindGaps(const std::string& raw) {
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t frames = bytes.size() / 4;
  auto silent = [&](size_t i) {
    int16_t l = 0, r = 0;
    std::memcpy(&l, bytes.data() + i * 4, 2);
    std::memcpy(&r, bytes.data() + i * 4 + 2, 2);
    return std::abs(l) < 64 && std::abs(r) < 64;
  };
  size_t first = 0, last = frames;
  while (first < frames && silent(first)) ++first;
  while (last > first && silent(last - 1)) --last;
  Gaps g;
  g.heardS = (last - first) / 48000.0;
  size_t run = 0;
  auto close = [&] {
    const double ms = run * 1000.0 / 48000.0;
    if (run > 1) g.silentMs += ms;
    if (ms > 10) ++g.over10ms;
    if (ms > g.longestMs) g.longestMs = ms;
    run = 0;
  };
  for (size_t i = first; i < last; ++i) {
    if (silent(i))
      ++run;
    else if (run)
      close();
  }
  return g;
}

// Plays `clip` for `seconds` and prints what was heard and seen.
bool Play(const std::string& clip, double seconds, const std::string& raw) {
  // Each play opens SDL's audio anew, which reads where the disk driver writes.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  const std::string loadBefore = LoadAverage();
  int64_t position = -1;
  int64_t atOne = -1;  // the position after one second
  {
    engine::NotificationQueue queue;
    engine::TFFPlayer player(queue.dispatcher());
    player.OnFileOpen = [](int64_t, int, int, int& w, int& h) {
      w = 240;  // the main window's picture panel
      h = 145;
    };
    player.OnPosition = [&](int64_t pts) { position = pts; };
    int pictures = 0;
    player.OnPicture = [&] {
      ++pictures;
      player.ScreenPicture();  // what the window does with each picture
    };
    if (!player.Open(clip, false)) {
      std::printf("%s\n", player.LastErrMsg.c_str());
      return false;
    }
    // The start takes a moment (the first pictures, the sound's lead): the pace is measured after it.
    queue.RunUntil([] { return false; }, 1s);
    atOne = position;
    queue.RunUntil([] { return false; }, std::chrono::milliseconds(static_cast<int>(seconds * 1000) - 1000));
    // What a snapshot costs the thread that asks: the whole frame, converted then.
    const auto asked = std::chrono::steady_clock::now();
    const engine::TFrameRGB whole = player.CurrentFrame();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    player.Stop();
    std::printf("clip: %s, played %.1f s (cores: %u)\n", clip.c_str(), seconds, std::thread::hardware_concurrency());
    std::printf("pictures painted: %d; whole frame for a snapshot: %dx%d in %.1f ms\n", pictures, whole.Width,
                whole.Height, ms);
  }
  const Gaps g = FindGaps(raw);
  std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), LoadAverage().c_str());
  std::printf("position after %.1f s: %.3f s; after 1 s: %.3f s; pace from then on: %.2fx real time\n", seconds,
              position / 1e6, atOne / 1e6, (position - atOne) / 1e6 / (seconds - 1));
  std::printf("sound heard: %.3f s; gaps over 10 ms: %d; silence in gaps: %.0f ms; longest gap: %.1f ms\n\n", g.heardS,
              g.over10ms, g.silentMs, g.longestMs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  char pattern[] = "/tmp/preview_realtime.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return 1;
  const std::string given = argc > 1 ? argv[1] : "";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  const std::string size = argc > 3 ? argv[3] : "3840x2160";
  const std::string raw = std::string(dir) + "/sound.raw";
  if (!given.empty()) return Play(given, seconds, raw) ? 0 : 1;
  // A plain moving pattern decodes quickly; grain that changes every frame, coded as a camera's
  // encoder codes it, makes the decoder work as on a real recording.
  const struct {
    const char* name;
    const char* filter;  // added after the pattern
    const char* encoder;
  } clips[] = {{"pattern", "", "-preset ultrafast"}, {"grain", ",noise=alls=6:allf=t", "-preset veryfast -crf 20"}};
  for (const auto& c : clips) {
    const std::string clip = std::string(dir) + "/" + c.name + ".mp4";
    std::printf("making a %s 60 fps clip (%s) ...\n", size.c_str(), c.name);
    const std::string command = "ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=s=" + size +
                                ":r=60:d=" + std::to_string(seconds + 2) + c.filter +
                                " -f lavfi -i sine=frequency=440:sample_rate=48000 -shortest -c:v libx264 " +
                                c.encoder + " -pix_fmt yuv420p -c:a aac -ac 2 " + clip;
    if (std::system(command.c_str()) != 0) {
      std::printf("the clip could not be made\n");
      return 1;
    }
    if (!Play(clip, seconds, raw)) return 1;
  }
  return 0;
}
