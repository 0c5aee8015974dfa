#pragma once
// Reads the stream information of a list of files on a few worker threads at once and hands the
// results to the owner's thread in the order of the list. A long list is read in a fraction of
// the time one thread needs, and the owner's thread never waits on a file.
//
// Threads: construction, Cancel and destruction on the owner thread (the one the dispatcher
// posts to); the deliveries run there too, in list order, each after the ones before it. Once
// Cancel has returned no reader calls the dispatcher again, so the owner may go while a reader
// still waits on a file: the readers are let go, never waited for.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/Dispatcher.h"
#include "engine/media/TAVProbe.h"

namespace engine {

// What reading one file of the list found.
struct ProbedFile {
  std::string path;
  bool isFile = false;    // a regular file, or a link that leads to one; nothing else is opened
  bool readable = false;  // the probe's LoadFile succeeded (only tried for a file)
  TAVProbe probe;         // the probe that read it: its facts, or LastErrMsg
};

class ParallelProbe {
 public:
  // Receives the next files of the list, in order, starting right after the last delivered one.
  using Delivery = std::function<void(std::vector<ProbedFile>& files)>;

  // Starts reading `files` at once on `threads` workers (at least one, at most one per file).
  ParallelProbe(std::vector<std::string> files, int threads, Dispatcher dispatcher, Delivery deliver);
  // Cancels and lets the workers go: each ends by itself once the read it is in returns (broken
  // off where FFmpeg can break it off; an open a distant share holds returns when the share answers).
  ~ParallelProbe();
  ParallelProbe(const ParallelProbe&) = delete;
  ParallelProbe& operator=(const ParallelProbe&) = delete;

  // No further delivery runs, not even one already posted, and no worker posts again; the
  // workers stop soon.
  void Cancel();

  // The readers an add uses on this machine: one per processor, at least two (a read also waits
  // on the disk), at most eight (more only crowd the machine).
  static int DefaultThreadCount();

 private:
  struct Shared;
  static void Work(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

}  // namespace engine
