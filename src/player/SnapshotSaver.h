#pragma once
// Writes snapshot pictures on a thread of its own, one after another in the order given, so
// that the window is not held while a large picture is compressed (a 4K PNG takes half a
// second). Made, used and destroyed on the UI thread; the destructor waits for the writes still
// to come, so that no picture is left cut short when the window closes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/common/Dispatcher.h"
#include "engine/player/SnapshotPicture.h"
#include "player/SnapshotWriter.h"

namespace player {

class SnapshotSaver {
 public:
  // `error` is empty after a write that succeeded.
  using Done = std::function<void(const std::string& error)>;

  // `toUiThread` takes each write's report to the UI thread (the window's dispatcher).
  explicit SnapshotSaver(engine::Dispatcher toUiThread);
  ~SnapshotSaver();
  SnapshotSaver(const SnapshotSaver&) = delete;
  SnapshotSaver& operator=(const SnapshotSaver&) = delete;

  // Makes the picture (and a GIF's palette) with `picture` and writes it as `type` into `file`,
  // created already under its name, both on the saver's thread, and calls `done` on the UI
  // thread when the write has ended. A picture of 0 x 0 fails the write.
  using Picture = std::function<engine::TSnapshotPicture()>;
  void Save(Picture picture, std::string type, SnapshotFile file, Done done);

 private:
  struct Job {
    Picture picture;
    std::string type;
    SnapshotFile file;
    Done done;
  };
  void Write(Job job);  // the writer's thread, or the UI thread when no thread could be had
  void WriteAll();      // the writer's thread

  engine::Dispatcher toUiThread_;
  // The jobs are handed over under a lock of ours rather than through Qt's thread pool, whose
  // hand-over ThreadSanitizer cannot see.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;  // under mutex_
  bool ending_ = false;   // under mutex_
  std::thread writer_;    // started by the first snapshot
};

}  // namespace player
