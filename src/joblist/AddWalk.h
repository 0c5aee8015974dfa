#pragma once
// The files of one add command in the order the command walks them, read ahead on worker threads
// and taken one at a time as their reads come in. The rows are still made one after another on
// the UI thread, in the walk's order, so that names, rows and selection come out as a walk that
// reads each file in turn makes them. UI thread only.
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "engine/common/Dispatcher.h"
#include "engine/media/ParallelProbe.h"

namespace joblist {

class AddWalk {
 public:
  // What the command does once its walk is over.
  enum class Command {
    OneFile,       // selects the new row when its file was added
    SeveralFiles,  // selects the last row when the walk reached its end
    Folder,        // as SeveralFiles, then says so when no row came of the folder
  };

  // Starts reading `walk` (paths in the order they are to be added). `dispatcher` runs a call
  // later on this thread; `onRead` runs whenever more files are ready to be taken.
  AddWalk(Command command, const QStringList& walk, int rowsBefore, engine::Dispatcher dispatcher,
          std::function<void()> onRead);
  // Breaks off the reads still under way and waits for the readers.
  ~AddWalk();

  Command command() const { return command_; }
  int rowsBefore() const { return rowsBefore_; }
  qsizetype size() const { return size_; }
  bool allTaken() const { return taken_ == size_; }

  // The next file of the walk once its read is done; nothing while it is still being read.
  std::optional<engine::ProbedFile> takeNext();

  int added = 0;  // rows this walk has appended

 private:
  Command command_;
  int rowsBefore_;
  qsizetype size_;
  qsizetype taken_ = 0;
  std::deque<engine::ProbedFile> ready_;
  std::unique_ptr<engine::ParallelProbe> reader_;  // last: its deliveries touch ready_
};

// The paths of `chosen` in the order the several-files and folder commands add them: from the
// last to the first.
QStringList LastToFirst(const QStringList& chosen);

}  // namespace joblist
