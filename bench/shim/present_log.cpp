// Loaded into ffplay by the preview_realtime benchmark (LD_PRELOAD), so that ffplay's pictures
// are counted as ours are: notes the moment of every picture ffplay presents, one line of
// microseconds of the monotonic clock each, in the file ZANTIV_PRESENT_LOG names. ffplay
// presents once per picture it shows.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static const int log = [] {
    const char* path = std::getenv("ZANTIV_PRESENT_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }();
  if (log >= 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n", now.tv_sec * 1000000LL + now.tv_nsec / 1000);
    if (write(log, line, static_cast<size_t>(n)) < 0) {
      // The count comes out short; the benchmark says how many it saw.
    }
  }
  if (real) real(renderer);
}
