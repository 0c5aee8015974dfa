#include "engine/conversion/CodecThreadShare.h"

#include <algorithm>

namespace engine {

int CodecThreadsPerTask(int cores, int simultaneous, int tasksLeft) {
  cores = std::max(cores, 1);
  const int sharing = std::max(1, std::min(simultaneous, tasksLeft));
  if (sharing == 1) return 0;
  // Rounded to the nearest: rounding down would leave up to sharing - 1 cores idle for the whole
  // run (two of eight at three at a time); to the nearest, the tasks at once have at most half a
  // thread each more than their share.
  return std::max(1, (2 * cores + sharing) / (2 * sharing));
}

int FrameThreadedEncoderThreads(int taskBound) { return taskBound <= 0 ? 0 : (3 * taskBound + 1) / 2; }

const char* X264ParamsForShare(int taskBound) { return taskBound == 1 || taskBound == 2 ? "sync-lookahead=0" : ""; }

}  // namespace engine
