// How long the preview takes to open a file paused and to stop it again: prints the mean of
// each over repeated cycles. Usage: preview_open <media file> [cycles]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <media file> [cycles]\n", argv[0]);
    return 2;
  }
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 50;
  engine::NotificationQueue queue;
  engine::TFFPlayer player(queue.dispatcher());
  int positions = 0;
  player.OnPosition = [&](int64_t) { ++positions; };
  using Clock = std::chrono::steady_clock;
  double openMs = 0, firstMs = 0, stopMs = 0;
  for (int i = 0; i < cycles; ++i) {
    const auto t0 = Clock::now();
    if (!player.Open(argv[1], true)) {
      std::fprintf(stderr, "%s\n", player.LastErrMsg.c_str());
      return 1;
    }
    const auto t1 = Clock::now();
    positions = 0;
    queue.RunUntil([&] { return positions > 0; }, std::chrono::seconds(10));
    const auto t2 = Clock::now();
    player.Stop();
    const auto t3 = Clock::now();
    openMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    firstMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    stopMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  std::printf("cycles %d  open %.2f ms  first position %.2f ms  stop %.2f ms\n", cycles, openMs / cycles,
              firstMs / cycles, stopMs / cycles);
  return 0;
}
