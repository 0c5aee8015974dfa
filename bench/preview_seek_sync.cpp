// The preview player's seeks and its sound against its picture, on generated clips:
//  1. seek accuracy: the frame shown for a few asked times, and after the rewind at the end,
//     in an MPEG-2 program stream, a Matroska and an MP4 file (frames carry their number);
//  2. sound minus picture for clips whose flash and beep coincide every second, before and after
//     a seek made during playback, on a file with a 300-frame GOP.
// The sound goes to SDL's "disk" driver writing into a pipe that this program reads, so the
// moment each beep leaves the device is seen as it happens.
// Usage: preview_seek_sync  (needs the ffmpeg tool on PATH)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Seconds(Clock::time_point t, Clock::time_point origin) {
  return std::chrono::duration<double>(t - origin).count();
}

bool Ffmpeg(const std::string& args) {
  const std::string command = "ffmpeg -y -hide_banner -loglevel error -nostdin " + args;
  return std::system(command.c_str()) == 0;
}

// Frame n shows n in binary as eight stripes, lowest bit leftmost.
int FrameNumber(const engine::TFrameRGB& f) {
  if (f.Width <= 0) return -1;
  int n = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int x = (2 * bit + 1) * f.Width / 16;
    if (f.Pixels[(static_cast<size_t>(f.Height / 2) * f.Width + x) * 3 + 1] > 128) n |= 1 << bit;
  }
  return n;
}

void SeekTable(const std::string& dir) {
  const std::string source =
      "-f lavfi -i \"color=black:s=320x240:r=25:d=4,geq=lum='if(bitand(N,pow(2,floor(X*8/W))),235,16)':cb=128:cr=128\" "
      "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=4\" -pix_fmt yuv420p ";
  const struct {
    const char* name;
    std::string options;
  } files[] = {{"MPEG-PS (MPEG-2, GOP 12, B-frames)", "-c:v mpeg2video -bf 2 -c:a mp2 " + dir + "/n.mpg"},
               {"MKV (H.264, GOP 250)", "-c:v libx264 " + dir + "/n.mkv"},
               {"MP4 (H.264, GOP 250)", "-c:v libx264 " + dir + "/n.mp4"}};
  const char* paths[] = {"/n.mpg", "/n.mkv", "/n.mp4"};
  std::printf("Seek accuracy (25 fps; frame shown for the asked time, expected the first at or after it)\n");
  std::printf("%-36s %8s %10s %10s\n", "file", "asked s", "shown s", "expected s");
  for (int i = 0; i < 3; ++i) {
    if (!Ffmpeg(source + files[i].options)) {
      std::printf("%-36s could not be made\n", files[i].name);
      continue;
    }
    engine::NotificationQueue queue;
    engine::TFFPlayer player(queue.dispatcher());
    int ends = 0;
    player.OnState = [&](engine::TPlayState s) {
      if (s != engine::TPlayState::psEnd) return;
      ++ends;
      player.Seek(0, engine::sfAny, false);
      player.Pause();
    };
    if (!player.Open(dir + paths[i], true)) {
      std::printf("%-36s %s\n", files[i].name, player.LastErrMsg.c_str());
      continue;
    }
    queue.RunUntil([&] { return player.CurrentFrame().Width > 0; }, 10s);
    for (int64_t asked : {0, 200'000, 1'000'000, 2'000'000, 3'000'000}) {
      player.Seek(asked, 0, true);
      queue.RunPending();
      const int expected = static_cast<int>((asked + 39'999) / 40'000);
      std::printf("%-36s %8.2f %10.2f %10.2f\n", files[i].name, asked / 1e6, FrameNumber(player.CurrentFrame()) * 0.04,
                  expected * 0.04);
    }
    player.Seek(3'500'000, 0, true);
    player.Resume();
    queue.RunUntil([&] { return ends > 0 && player.Paused(); }, 20s);
    queue.RunUntil([] { return false; }, 500ms);
    std::printf("%-36s %8s %10.2f %10.2f\n", files[i].name, "rewind", FrameNumber(player.CurrentFrame()) * 0.04, 0.0);
  }
}

// Beep onsets as they leave the sound device, read from the disk driver's pipe.
struct SoundWatch {
  std::mutex mutex;
  std::vector<Clock::time_point> onsets;
  std::atomic<bool> done{false};
  std::thread thread;

  void Start(const std::string& fifo) {
    thread = std::thread([this, fifo] {
      const int fd = ::open(fifo.c_str(), O_RDONLY);
      if (fd < 0) return;
      int16_t samples[2048];
      int64_t quiet = 48'000;  // samples since the last loud one
      for (;;) {
        const ssize_t n = ::read(fd, samples, sizeof samples);
        const auto now = Clock::now();
        if (n <= 0) break;
        const int count = static_cast<int>(n / 2);
        for (int i = 0; i < count; ++i) {
          if (std::abs(samples[i]) > 3000) {
            if (quiet > 24'000) {
              std::lock_guard lock(mutex);
              // The chunk starts playing as it is written; this sample comes i samples later.
              onsets.push_back(now + std::chrono::microseconds(int64_t{i} * 1'000'000 / 48'000));
            }
            quiet = 0;
          } else {
            ++quiet;
          }
        }
      }
      ::close(fd);
    });
  }
};

void AvSync(const std::string& dir) {
  const std::string file = dir + "/flashbeep.mp4";
  if (!Ffmpeg("-f lavfi -i \"color=black:s=640x360:r=25:d=14,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:"
              "enable='lt(mod(n,25),1)'\" -f lavfi -i \"aevalsrc='if(lt(mod(t,1),0.1),0.5*sin(2*PI*1000*t),0)':"
              "s=48000:d=14\" -pix_fmt yuv420p -c:v libx264 -g 300 -keyint_min 300 -sc_threshold 0 -ac 1 " +
              file)) {
    std::printf("the flash-and-beep clip could not be made\n");
    return;
  }
  const std::string fifo = dir + "/sound.pipe";
  ::mkfifo(fifo.c_str(), 0600);
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
  SoundWatch sound;
  sound.Start(fifo);

  engine::NotificationQueue queue;
  engine::TFFPlayer player(queue.dispatcher());
  std::vector<Clock::time_point> flashes;
  bool white = false;
  player.OnPicture = [&] {
    const engine::TFrameRGB f = player.CurrentFrame();
    const bool now = f.Width > 0 && f.Pixels[(static_cast<size_t>(f.Height / 2) * f.Width + f.Width / 2) * 3] > 128;
    if (now && !white) flashes.push_back(Clock::now());
    white = now;
  };
  if (!player.Open(file, false)) {
    std::printf("%s\n", player.LastErrMsg.c_str());
    return;
  }
  const auto origin = Clock::now();
  queue.RunUntil([] { return false; }, 4500ms);
  const size_t beforeSeek = flashes.size();
  const auto seekAt = Clock::now();
  player.Seek(9'500'000, 0, false);  // 237 frames after the only key frame before it
  queue.RunUntil([] { return false; }, 4000ms);
  player.Stop();
  sound.thread.join();

  std::printf("\nSound minus picture (flash and beep together every second; 640x360 H.264, GOP 300)\n");
  std::printf("%-8s %12s %12s %16s\n", "when", "picture s", "sound s", "sound-picture ms");
  std::lock_guard lock(sound.mutex);
  for (size_t i = 0; i < flashes.size(); ++i) {
    // The beep that left the device nearest to this flash.
    double best = 1e9;
    for (const auto& onset : sound.onsets) {
      const double d = Seconds(onset, flashes[i]);
      if (std::fabs(d) < std::fabs(best)) best = d;
    }
    if (std::fabs(best) > 0.5) continue;
    std::printf("%-8s %12.3f %12.3f %16.0f\n", i < beforeSeek ? "before" : "after", Seconds(flashes[i], origin),
                Seconds(flashes[i], origin) + best, best * 1000);
  }
  std::printf("(seek to 9.5 s asked at %.3f s)\n", Seconds(seekAt, origin));
}

}  // namespace

int main() {
  av_log_set_level(AV_LOG_QUIET);
  char pattern[] = "/tmp/preview_seek_sync.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) return 1;
  if (!getenv("SKIP_TABLE")) SeekTable(dir);
  AvSync(dir);
  const std::string clean = std::string("rm -rf '") + dir + "'";
  return std::system(clean.c_str()) == 0 ? 0 : 1;
}
