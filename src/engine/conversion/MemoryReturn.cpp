#include "engine/conversion/MemoryReturn.h"

#include <cstdlib>  // defines __GLIBC__ on glibc
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {

// glibc's own starting value is 128 KiB; a little more keeps an encoder's larger packets in the
// arenas, while a picture (a 1080p frame is 3 MiB) is still mapped apart.
constexpr int kLargeBlock = 256 * 1024;

}  // namespace

void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
  static std::once_flag once;
  // Setting the threshold also fixes it: freeing no longer raises it.
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kLargeBlock); });
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine
