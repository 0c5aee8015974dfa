// Starting a run: the worker priority, one engine task per row in row order, the busy state and
// the engine's start; the tasks following moved rows.
// UI thread only.
#include "conversion/RunController.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>

#include <utility>

#include "conversion/RowTaskOptions.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/FileSystemPath.h"
#include "platform/JobListView.h"

namespace conversion {

namespace {

engine::TThreadPriority EnginePriority(ThreadPriority p) {
  switch (p) {
    case ThreadPriority::Idle:
      return engine::tpIdle;
    case ThreadPriority::Lowest:
      return engine::tpLowest;
    case ThreadPriority::Lower:
      return engine::tpLower;
    case ThreadPriority::Normal:
      break;
  }
  return engine::tpNormal;
}

}  // namespace

void RunController::Command::setEnabled(bool enabled) const {
  button->setEnabled(enabled);
  menuItem->setEnabled(enabled);
}

RunController::RunController(Widgets widgets, engine::TFFmpegVCL& engine, Links links, QObject* parent)
    : QObject(parent), w_(std::move(widgets)), engine_(engine), links_(std::move(links)) {}

void RunController::start() {
  // A second start while the engine works would rebuild a list the workers are reading.
  if (links_.closing() || engine_.Working()) return;
  engine_.ThreadPriority = EnginePriority(links_.threadPriority());
  buildTasks();

  links_.lockForRun(true);
  links_.lockSettings(true);
  w_.stop.setEnabled(true);
  w_.pause.setEnabled(true);
  w_.resume.setEnabled(false);
  // A run that ended while paused left "继续" in "暂停"'s place; the new run offers pausing there.
  w_.resume.button->hide();
  w_.pause.button->show();

  const int threads = links_.simultaneousConversions();
  if (!engine_.Start(threads < 1 ? 1 : threads)) {
    links_.logWarning(
        QStringLiteral("Starting the conversion failed: %1").arg(QString::fromStdString(engine_.LastErrMsg)));
  }
}

void RunController::buildTasks() {
  runTasks_.clear();
  if (!engine_.ClearTasks()) {
    links_.logWarning(
        QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(engine_.LastErrMsg)));
    return;
  }
  platform::JobListView& list = *w_.jobList;
  const int rows = list.rowCountValue();
  if (rows == 0) return;
  const QDir outputFolder(links_.outputFolder());
  QStringList refusals;
  for (int row = 0; row < rows; ++row) {
    joblist::JobSlot slot;
    const QStringList cells = list.rowCells(row);
    engine::ResetInputOptions(slot.IO1);
    // The tag names the row's file for the job list's own bookkeeping; it never reaches a conversion.
    slot.IO1.Tag = links_.rowTag(row);
    engine::ResetOutputOptions(slot.OO1);
    const QString input = cells.value(joblist::kColInputFile);
    slot.IO1.FileName = platform::FileSystemPath(input);
    RowCellsToOutputOptions(cells, slot.OO1);

    // The file was read when its row was added; a file gone since ends its task once the run
    // reaches it, so Start reads no file here.
    const int task = engine_.AddCheckedTask(slot.IO1.FileName, slot.IO1);
    if (task < 0) {
      // The row ends here with the engine's reason; the rows after it keep their own tasks.
      const QString reason = QString::fromStdString(engine_.LastErrMsg);
      links_.logWarning(QStringLiteral("Converting \"%1\" refused: %2").arg(input, reason));
      refusals << reason;
      // What an earlier run left in the row ("100%") must not stand for this failure.
      links_.clearStatusCells(row);
      links_.setRowRecords(row, slot);
      continue;
    }
    runTasks_.push_back({row});
    const QString output = outputFolder.filePath(cells.value(joblist::kColOutputName));
    if (!engine_.SetOutputFile(task, platform::FileSystemPath(output), slot.OO1)) {
      // The task ends with this reason as soon as the run reaches it, and its end shows it.
      links_.logWarning(
          QStringLiteral("Output \"%1\" refused: %2").arg(output, QString::fromStdString(engine_.LastErrMsg)));
    }
    links_.setRowRecords(row, slot);
  }
  // Each refused row is reported as a task that ended with an error would be, once the run is under way.
  for (const QString& reason : refusals) warnAfterHandler(reason, engine_.RunNumber() + 1);
}

void RunController::rowsExchanged(int a, int b) {
  for (RunTask& task : runTasks_) {
    if (task.row == a) {
      task.row = b;
    } else if (task.row == b) {
      task.row = a;
    }
  }
}

int RunController::rowOfTask(int task) const {
  if (task < 0 || static_cast<size_t>(task) >= runTasks_.size()) return -1;
  const int row = runTasks_[static_cast<size_t>(task)].row;
  return row < w_.jobList->rowCountValue() ? row : -1;
}

}  // namespace conversion
