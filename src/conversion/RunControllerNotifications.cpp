// The engine's notifications during a run: progress into the task's row, the end of each task,
// the end of the run with its after-done action, and the live preview's pictures.
// UI thread only; the engine posts every notification here and never waits for it.
#include <QAbstractButton>
#include <QFileInfo>
#include <QImage>
#include <QPointer>

#include "conversion/ProgressCells.h"
#include "conversion/RunController.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/DesktopServices.h"
#include "platform/JobListView.h"
#include "platform/PreviewPanel.h"
#include "platform/ProgramPaths.h"

namespace conversion {

void RunController::progress(int run, const engine::TProgressInfo& info) {
  if (links_.closing() || run != engine_.RunNumber()) return;
  const int row = rowOfTask(info.TaskIndex);
  if (row < 0) return;
  runTasks_[static_cast<size_t>(info.TaskIndex)].reported = true;
  const ProgressCells cells = ProgressCellsOf(info);
  platform::JobListView& list = *w_.jobList;
  list.setCell(row, joblist::kColProgress, cells.progress);
  if (!cells.fps.isEmpty()) list.setCell(row, joblist::kColSpeed, cells.fps);
  list.setCell(row, joblist::kColCurrentTime, cells.currentTime);
  list.setCell(row, joblist::kColConvertedSize, cells.convertedSize);
}

void RunController::terminated(int run, const engine::TTerminateInfo& info) {
  if (links_.closing() || run != engine_.RunNumber()) return;
  if (info.TaskIndex < 0) {
    links_.holdRemoveAndRename();
    w_.stop.setEnabled(false);
    w_.pause.setEnabled(false);
    w_.resume.setEnabled(false);
    links_.lockSettings(false);
    if (!engine_.ClearTasks())
      links_.logWarning(
          QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(engine_.LastErrMsg)));
    runTasks_.clear();
    links_.lockForRun(false);
    // Also a run that ended while paused offers "暂停" again for the next one.
    finishStop();
    // The live preview's last picture gives the panel back to the file the preview shows.
    links_.showPreviewPicture();
    switch (links_.afterDoneAction()) {
      case AfterDoneAction::OpenOutputFolder:
        links_.openOutputFolder();
        break;
      case AfterDoneAction::PowerOff:
        powerOff();
        break;
      case AfterDoneAction::PlaySound:
        playCompletionSound();
        break;
      case AfterDoneAction::Nothing:
        break;
    }
  } else if (const int row = rowOfTask(info.TaskIndex); row >= 0) {
    if (info.Finished) {
      w_.jobList->setCell(row, joblist::kColProgress, QStringLiteral("100%"));
    } else if (info.Exception && !runTasks_[static_cast<size_t>(info.TaskIndex)].reported) {
      // Failed before this run reported anything: what an earlier run left ("100%") must not
      // stand for this failure.
      links_.clearStatusCells(row);
    }
  }
  if (info.Exception) warnAfterHandler(QString::fromStdString(info.ExceptionMsg));
}

void RunController::previewFrame(int run, const engine::TPreviewInfo& frame) {
  if (links_.closing() || run != engine_.RunNumber() || !engine_.Preview) return;
  if (frame.Width <= 0 || frame.Height <= 0 ||
      frame.Pixels.size() < static_cast<size_t>(frame.Width) * 3 * static_cast<size_t>(frame.Height))
    return;
  const QImage view(frame.Pixels.data(), frame.Width, frame.Height, frame.Width * 3, QImage::Format_RGB888);
  w_.previewPanel->setPicture(view.copy());  // the record's pixels go with it
}

void RunController::powerOff() {
  // The login manager may refuse or ask the user; either way the program goes on silently, and
  // the answer may come after the controller is gone.
  platform::Desktop().PowerOff([self = QPointer<RunController>(this)](bool accepted) {
    if (self && !accepted) self->links_.logWarning(QStringLiteral("Powering off was refused"));
  });
}

void RunController::playCompletionSound() {
  const QString sound = platform::ProgramPaths::CompletionSound();
  if (!QFileInfo(sound).isFile()) return;
  platform::Desktop().PlaySound(sound);
}

}  // namespace conversion
