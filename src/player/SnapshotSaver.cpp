#include "player/SnapshotSaver.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace player {

namespace {

struct Job {
  SnapshotSaver::Picture picture;
  std::string type;
  SnapshotFile file;
  SnapshotSaver::Done done;
};

}  // namespace

SnapshotSaver::SnapshotSaver(QObject* receiver) : receiver_(receiver) { writer_.setMaxThreadCount(1); }

SnapshotSaver::~SnapshotSaver() { writer_.waitForDone(); }

void SnapshotSaver::Save(Picture picture, std::string type, SnapshotFile file, Done done) {
  // The pool takes copyable work only; the job moves in once and is shared by the copies.
  auto job = std::make_shared<Job>(Job{std::move(picture), std::move(type), std::move(file), std::move(done)});
  QObject* receiver = receiver_;
  writer_.start([job, receiver] {
    std::string error;
    const std::string path = job->file.path();
    {
      // A 4K picture is converted here, at its own size, and its palette made, not on the UI thread.
      const engine::TSnapshotPicture snapshot = job->picture();
      if (!WriteSnapshot(snapshot, job->type, job->file, error) && error.empty()) error = "cannot write " + path;
    }
    job->picture = nullptr;  // the picture's memory goes back now, not when the report is read
    QMetaObject::invokeMethod(
        receiver, [job, error] { job->done(error); }, Qt::QueuedConnection);
  });
}

}  // namespace player
