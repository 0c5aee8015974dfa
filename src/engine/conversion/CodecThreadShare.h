#pragma once
// How many codec threads a task of a run is given when it starts.
//
// A codec's thread count is fixed when it opens, and so is each of the task's stage threads, so
// a task keeps what it was given to its end. The run's last tasks will share the cores among
// themselves once the others have ended: a task that starts when fewer tasks are waiting than
// run at once takes the share those last tasks will have, not the share of a full run, so that
// the run's tail keeps every core busy instead of ending on a thread or two. Until the others
// end, the run has more threads than cores; the system shares the cores out meanwhile.
// The same holds for a long task followed only by short ones (an HD picture before a few sound
// files): they end long before it, so it counts them by their weight and takes their cores too,
// as far as the long tasks still converting beside it leave them free.
// Before the run's last tasks, a task takes the cores in proportion to its work among the tasks
// converting when it starts that weigh at least half as much as it does: an HD picture beside a
// few sound files takes every core, beside another HD picture half of them, and a sound file
// beside HD pictures one. The lighter tasks end long before it and leave it their cores. The
// heavy tasks, each holding hundreds of MiB (x264's lookahead above all) for as long as it
// converts, then end sooner and fewer of them convert at once, while the light ones fill the
// cores they leave, as they do when each conversion is a process of its own with a thread per
// core. The tasks of a run start one after another: the first, with nothing converting yet,
// takes every core, and each after it its part among those before.
// Plain functions, any thread.
#include <vector>

namespace engine {

// `cores`: the machine's; `simultaneous`: how many tasks the run converts at once; `tasksLeft`:
// the run's tasks not yet started, this one included, those much lighter than it counted in
// part (WeighedTasksLeft). Returns the task's bound on each codec's threads, or 0 for FFmpeg's
// automatic choice, which a task takes when its share is every core (as one task alone does,
// so that it converts as the ffmpeg tool does).
int CodecThreadsPerTask(int cores, int simultaneous, double tasksLeft);

// A task converting now, as the share of a task starting beside it goes by: its estimated work
// (0 = unknown) and the bound it was given (0 = automatic, every core).
struct RunningTask {
  double work = 0;
  int threads = 0;
};

// The bound for the run's task at `index` starting now, `work` holding every task's estimated
// work (TaskWork.h). Where its work and the running tasks' are known, its share is its weight
// among them, those of less than half its weight left out; the run's last tasks, fewer than run
// at once, take at least the tasks left's share. Where any is unknown, its share of a full run
// counted whole, as without weights.
// Above that, its share counts the later tasks by their weight against it (WeighedTasksLeft),
// but takes no more than the cores the running tasks of at least half its weight leave: those
// hold their threads to their end, and a codec's threads each cost memory (an x264 thread about
// 24 MiB at 1080p).
int CodecThreadsForTask(int cores, int simultaneous, const std::vector<double>& work, int index,
                        const std::vector<RunningTask>& running);

// The threads of a video encoder that runs frames on threads of its own (x264), given the task's
// bound (0 = automatic): as many as it chooses itself for a machine of that many cores, three
// for every two. Its frames wait on each other, so it keeps fewer cores busy than it has
// threads; the threads beyond its share wait while the cores are taken and take the cores that
// lighter tasks beside it leave, and those that the tasks ending before it free, for the rest
// of its life. They cost memory for a frame each, little beside what the encoder keeps anyway.
int FrameThreadedEncoderThreads(int taskBound);

// x264's private options ("x264-params") for a task with this bound, or "" for none. By default
// x264 hands frames to a lookahead thread of its own through a buffer of its b-frames and one
// more, each a whole frame with its lowered copies (about 7 MiB at 1080p): on a share of up to
// four cores, which its frame threads already fill, that thread gains nothing measurable, yet
// the buffer costs 28 MiB per task, and the HD tasks of a run at once hold it together. Without
// it x264 decides the frame types on the thread that feeds it, in the same processor time and
// to the same bytes. A larger share keeps the thread: there it runs beside the frame threads on
// cores that would otherwise wait.
const char* X264ParamsForShare(int taskBound);

}  // namespace engine
