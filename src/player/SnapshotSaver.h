#pragma once
// Writes snapshot pictures on a thread of its own, one after another in the order given, so
// that the window is not held while a large picture is compressed (a 4K PNG takes half a
// second). Made, used and destroyed on the UI thread; the destructor waits for the writes still
// to come, so that no picture is left cut short when the window closes.
#include <QThreadPool>

#include <functional>
#include <string>

#include "engine/player/SnapshotPicture.h"
#include "player/SnapshotWriter.h"

class QObject;

namespace player {

class SnapshotSaver {
 public:
  // `error` is empty after a write that succeeded.
  using Done = std::function<void(const std::string& error)>;

  // `receiver` lives on the UI thread and outlives this saver; `done` is called through its
  // event queue.
  explicit SnapshotSaver(QObject* receiver);
  ~SnapshotSaver();
  SnapshotSaver(const SnapshotSaver&) = delete;
  SnapshotSaver& operator=(const SnapshotSaver&) = delete;

  // Makes the picture (and a GIF's palette) with `picture` and writes it as `type` into `file`,
  // created already under its name, both on the saver's thread, and calls `done` on the
  // receiver's thread when the write has ended. A picture of 0 x 0 fails the write.
  using Picture = std::function<engine::TSnapshotPicture()>;
  void Save(Picture picture, std::string type, SnapshotFile file, Done done);

 private:
  QObject* receiver_;
  QThreadPool writer_;  // one thread
};

}  // namespace player
