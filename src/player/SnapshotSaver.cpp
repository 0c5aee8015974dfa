#include "player/SnapshotSaver.h"

#include <system_error>
#include <utility>

namespace player {

SnapshotSaver::SnapshotSaver(engine::Dispatcher toUiThread) : toUiThread_(std::move(toUiThread)) {}

SnapshotSaver::~SnapshotSaver() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  if (writer_.joinable()) writer_.join();
}

void SnapshotSaver::Save(Picture picture, std::string type, SnapshotFile file, Done done) {
  Job job{std::move(picture), std::move(type), std::move(file), std::move(done)};
  if (!writer_.joinable()) {
    try {
      writer_ = std::thread([this] { WriteAll(); });
    } catch (const std::system_error&) {
      Write(std::move(job));  // no thread to be had: written here, reported later all the same
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SnapshotSaver::WriteAll() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // ending, and every picture written
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    Write(std::move(job));
    lock.lock();
  }
}

// The job, and with it the picture, goes as this returns, not when the report is read.
void SnapshotSaver::Write(Job job) {
  std::string error;
  const std::string path = job.file.path();
  {
    // A 4K picture is converted here, at its own size, and its palette made, not on the UI thread.
    const engine::TSnapshotPicture snapshot = job.picture();
    if (!WriteSnapshot(snapshot, job.type, job.file, error) && error.empty()) error = "cannot write " + path;
  }
  toUiThread_([done = std::move(job.done), error] { done(error); });
}

}  // namespace player
