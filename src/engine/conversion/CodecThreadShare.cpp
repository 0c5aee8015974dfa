#include "engine/conversion/CodecThreadShare.h"

#include <algorithm>
#include <cmath>

#include "engine/conversion/TaskWork.h"

namespace engine {

int CodecThreadsPerTask(int cores, int simultaneous, double tasksLeft) {
  cores = std::max(cores, 1);
  const double sharing = std::min(static_cast<double>(simultaneous), tasksLeft);
  if (sharing <= 1) return 0;
  // Rounded to the nearest: rounding down would leave up to sharing - 1 cores idle for the whole
  // run (two of eight at three at a time); to the nearest, the tasks at once have at most half a
  // thread each more than their share.
  const int share = std::max(1, static_cast<int>(std::lround(cores / sharing)));
  return share >= cores && cores > 1 ? 0 : share;
}

namespace {

// Whether a running task holds its cores for about as long as a task of work `own` converts:
// one of at least half its weight, or one whose work or own's is unknown. A lighter task ends
// long before it, and its cores come free for the rest of this one's life.
bool HoldsItsCoresAsLong(double own, const RunningTask& r) { return own <= 0 || r.work <= 0 || r.work >= own / 2; }

// The cores in proportion to the task's work among itself and the running tasks that hold
// their cores as long; 0 when any of that work is unknown.
int ShareByWeight(int cores, double own, const std::vector<RunningTask>& running) {
  if (own <= 0) return 0;
  double all = own;
  for (const RunningTask& r : running) {
    if (r.work <= 0) return 0;
    if (HoldsItsCoresAsLong(own, r)) all += r.work;
  }
  return std::clamp(static_cast<int>(std::lround(cores * own / all)), 1, cores);
}

}  // namespace

int CodecThreadsForTask(int cores, int simultaneous, const std::vector<double>& work, int index,
                        const std::vector<RunningTask>& running) {
  cores = std::max(cores, 1);
  auto coresOf = [cores](int bound) { return bound == 0 ? cores : bound; };
  const double own =
      index >= 0 && static_cast<std::size_t>(index) < work.size() ? work[static_cast<std::size_t>(index)] : 0;
  const int tasksLeft = static_cast<int>(work.size()) - index;
  int floor = coresOf(CodecThreadsPerTask(cores, simultaneous, tasksLeft));
  // Until the run's last tasks, the share goes by weight alone, also below a full run's share: a
  // light task beside heavy ones takes a core, and they the rest. The last tasks never take
  // less than their part of the cores, which is what they will have once the others end.
  if (const int byWeight = ShareByWeight(cores, own, running); byWeight > 0)
    floor = tasksLeft < simultaneous ? std::max(floor, byWeight) : byWeight;
  int share = floor;
  const int weighed = coresOf(CodecThreadsPerTask(cores, simultaneous, WeighedTasksLeft(work, index, simultaneous)));
  if (weighed > floor) {
    int taken = 0;
    for (const RunningTask& r : running) {
      if (HoldsItsCoresAsLong(own, r)) taken += coresOf(r.threads);
    }
    share = std::max(floor, std::min(weighed, cores - taken));
  }
  return share >= cores && cores > 1 ? 0 : share;
}

int FrameThreadedEncoderThreads(int taskBound) { return taskBound <= 0 ? 0 : (3 * taskBound + 1) / 2; }

const char* X264ParamsForShare(int taskBound) { return taskBound >= 1 && taskBound <= 4 ? "sync-lookahead=0" : ""; }

}  // namespace engine
