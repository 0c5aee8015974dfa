// The engine's notifications during a run: progress into the task's row, the end of each task,
// the end of the run with its after-done action, and the live preview's pictures.
// UI thread only; the engine posts every notification here and never waits for it.
#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "conversion/ProgressCells.h"
#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/JobListView.h"
#include "platform/PreviewPanel.h"
#include "platform/ProgramPaths.h"
#include "shell/AppTitle.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {

void TForm1::FFVCLProgress(int run, const engine::TProgressInfo& info) {
  if (closing_ || run != FFVCL->RunNumber()) return;
  const int row = rowOfTask(info.TaskIndex);
  if (row < 0) return;
  runTasks_[static_cast<size_t>(info.TaskIndex)].reported = true;
  const conversion::ProgressCells cells = conversion::ProgressCellsOf(info);
  lvFiles->setCell(row, joblist::kColProgress, cells.progress);
  if (!cells.fps.isEmpty()) lvFiles->setCell(row, joblist::kColSpeed, cells.fps);
  lvFiles->setCell(row, joblist::kColCurrentTime, cells.currentTime);
  lvFiles->setCell(row, joblist::kColConvertedSize, cells.convertedSize);
}

void TForm1::FFVCLTerminate(int run, const engine::TTerminateInfo& info) {
  if (closing_ || run != FFVCL->RunNumber()) return;
  if (info.TaskIndex < 0) {
    for (QWidget* w : {static_cast<QWidget*>(bsSkinButton7), static_cast<QWidget*>(bsSkinButton21)}) w->setEnabled(false);
    N9->setEnabled(false);
    N26->setEnabled(false);
    bsSkinButton8->setEnabled(true);
    N10->setEnabled(true);
    for (QToolButton* b : {bsSkinButton10, bsSkinButton11, bsSkinButton12}) b->setEnabled(false);
    for (QAction* a : {N13, N16, N17}) a->setEnabled(false);
    Button23Click();
    if (!FFVCL->ClearTasks())
      logJobList(kLogWarning, QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(FFVCL->LastErrMsg)));
    runTasks_.clear();
    setAddCommandsEnabled(true);
    bsSkinButton2->setEnabled(true);
    N12->setEnabled(true);
    // Also a run that ended while paused offers "暂停" again for the next one.
    finishStop();
    // The live preview's last picture gives the panel back to the file the preview shows.
    FFPlayerPicture();
    switch (Form5 ? Form5->afterDoneAction() : AfterDoneAction::Nothing) {
      case AfterDoneAction::OpenOutputFolder: Button20Click(); break;
      case AfterDoneAction::PowerOff: Button25Click(); break;
      case AfterDoneAction::PlaySound: Button29Click(); break;
      case AfterDoneAction::Nothing: break;
    }
  } else if (const int row = rowOfTask(info.TaskIndex); row >= 0) {
    if (info.Finished) {
      lvFiles->setCell(row, joblist::kColProgress, QStringLiteral("100%"));
    } else if (info.Exception && !runTasks_[static_cast<size_t>(info.TaskIndex)].reported) {
      // Failed before this run reported anything: what an earlier run left ("100%") must not
      // stand for this failure.
      clearStatusCells(row);
    }
  }
  if (info.Exception) warnAfterHandler(QString::fromStdString(info.ExceptionMsg));
}

void TForm1::FFVCLPreview(int run, const engine::TPreviewInfo& frame) {
  if (closing_ || run != FFVCL->RunNumber() || !FFVCL->Preview) return;
  if (frame.Width <= 0 || frame.Height <= 0 ||
      frame.Pixels.size() < static_cast<size_t>(frame.Width) * 3 * static_cast<size_t>(frame.Height))
    return;
  const QImage view(frame.Pixels.data(), frame.Width, frame.Height, frame.Width * 3, QImage::Format_RGB888);
  Panel6->setPicture(view.copy());  // the record's pixels go with it
}

void TForm1::Button25Click() {
  // The login manager may refuse or ask the user; either way the program goes on silently, and
  // the answer may come after the window is gone.
  platform::Desktop().PowerOff([window = QPointer<TForm1>(this)](bool accepted) {
    if (window && !accepted) window->logJobList(kLogWarning, QStringLiteral("Powering off was refused"));
  });
}

void TForm1::Button29Click() {
  const QString sound = platform::ProgramPaths::CompletionSound();
  if (!QFileInfo(sound).isFile()) return;
  platform::Desktop().PlaySound(sound);
}

}  // namespace shell
