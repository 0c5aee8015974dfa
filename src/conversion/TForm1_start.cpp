// Starting a run: the worker priority, one engine task per row in row order, the busy state and
// the engine's start. Also the wiring of the run's buttons, menu entries and notifications.
// UI thread only.
#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QToolButton>

#include "conversion/RowTaskOptions.h"
#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/Dialogs.h"
#include "platform/FileSystemPath.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/AppTitle.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {

namespace {

engine::TThreadPriority EnginePriority(ThreadPriority p) {
  switch (p) {
    case ThreadPriority::Idle: return engine::tpIdle;
    case ThreadPriority::Lowest: return engine::tpLowest;
    case ThreadPriority::Lower: return engine::tpLower;
    case ThreadPriority::Normal: break;
  }
  return engine::tpNormal;
}

}  // namespace

void TForm1::connectRunHandlers() {
  connect(bsSkinButton2, &QToolButton::clicked, this, [this] { bsSkinButton2Click(); });
  connect(N12, &QAction::triggered, this, [this] { bsSkinButton2Click(); });
  connect(bsSkinButton10, &QToolButton::clicked, this, [this] { bsSkinButton10Click(); });
  connect(N13, &QAction::triggered, this, [this] { bsSkinButton10Click(); });
  connect(bsSkinButton11, &QToolButton::clicked, this, [this] { bsSkinButton11Click(); });
  connect(N16, &QAction::triggered, this, [this] { bsSkinButton11Click(); });
  connect(bsSkinButton12, &QToolButton::clicked, this, [this] { bsSkinButton12Click(); });
  connect(N17, &QAction::triggered, this, [this] { bsSkinButton12Click(); });
  // The engine posts these to this window's thread; closing detaches them before it stops the engine.
  FFVCL->OnProgress = [this](int run, const engine::TProgressInfo& info) { FFVCLProgress(run, info); };
  FFVCL->OnTerminate = [this](int run, const engine::TTerminateInfo& info) { FFVCLTerminate(run, info); };
  FFVCL->OnPreview = [this](int run, const engine::TPreviewInfo& frame) { FFVCLPreview(run, frame); };
}

void TForm1::bsSkinButton2Click() {
  btnStartClick();  // builds the tasks from the rows and starts the engine
}

void TForm1::btnStartClick() {
  // A second start while the engine works would rebuild a list the workers are reading.
  if (closing_ || FFVCL->Working()) return;
  if (Form5) FFVCL->ThreadPriority = EnginePriority(Form5->threadPriority());
  button28Click();

  setAddCommandsEnabled(false);
  Button22Click();
  setRowCommandsEnabled(false);
  bsSkinButton10->setEnabled(true);
  N13->setEnabled(true);
  bsSkinButton11->setEnabled(true);
  N16->setEnabled(true);
  bsSkinButton12->setEnabled(false);
  N17->setEnabled(false);
  // A run that ended while paused left "继续" in "暂停"'s place; the new run offers pausing there.
  bsSkinButton12->hide();
  bsSkinButton11->show();

  const int threads = Form5 ? Form5->simultaneousConversions() : 1;
  if (!FFVCL->Start(threads < 1 ? 1 : threads)) {
    logJobList(kLogWarning, QStringLiteral("Starting the conversion failed: %1").arg(QString::fromStdString(FFVCL->LastErrMsg)));
  }
}

void TForm1::button28Click() {
  runTasks_.clear();
  if (!FFVCL->ClearTasks()) {
    logJobList(kLogWarning,
               QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(FFVCL->LastErrMsg)));
    return;
  }
  const int rows = lvFiles->rowCountValue();
  if (rows == 0) return;
  jobList_->jobSlots().resize(static_cast<size_t>(rows));
  QStringList refusals;
  for (int row = 0; row < rows; ++row) {
    joblist::JobSlot& slot = jobList_->jobSlots()[static_cast<size_t>(row)];
    const QStringList cells = lvFiles->rowCells(row);
    // The tag names the row's file for the job list's own bookkeeping; it never reaches a conversion.
    const int tag = slot.IO1.Tag;
    engine::ResetInputOptions(slot.IO1);
    slot.IO1.Tag = tag;
    engine::ResetOutputOptions(slot.OO1);
    const QString input = cells.value(joblist::kColInputFile);
    slot.IO1.FileName = platform::FileSystemPath(input);
    conversion::RowCellsToOutputOptions(cells, slot.OO1);

    // The file was read when its row was added; a file gone since ends its task once the run
    // reaches it, so Start reads no file here.
    const int task = FFVCL->AddCheckedTask(slot.IO1.FileName, slot.IO1);
    if (task < 0) {
      // The row ends here with the engine's reason; the rows after it keep their own tasks.
      const QString reason = QString::fromStdString(FFVCL->LastErrMsg);
      logJobList(kLogWarning, QStringLiteral("Converting \"%1\" refused: %2").arg(input, reason));
      refusals << reason;
      // What an earlier run left in the row ("100%") must not stand for this failure.
      clearStatusCells(row);
      continue;
    }
    runTasks_.push_back({row});
    const QString output = QDir(FileOutPutPath).filePath(cells.value(joblist::kColOutputName));
    if (!FFVCL->SetOutputFile(task, platform::FileSystemPath(output), slot.OO1)) {
      // The task ends with this reason as soon as the run reaches it, and its end shows it.
      logJobList(kLogWarning, QStringLiteral("Output \"%1\" refused: %2").arg(output, QString::fromStdString(FFVCL->LastErrMsg)));
    }
  }
  // Each refused row is reported as a task that ended with an error would be, once the run is under way.
  for (const QString& reason : refusals) warnAfterHandler(reason, FFVCL->RunNumber() + 1);
}

int TForm1::rowOfTask(int task) const {
  if (task < 0 || static_cast<size_t>(task) >= runTasks_.size()) return -1;
  const int row = runTasks_[static_cast<size_t>(task)].row;
  return row < lvFiles->rowCountValue() ? row : -1;
}

void TForm1::Button22Click() {
  for (QWidget* w : {static_cast<QWidget*>(bsSkinComboBox1), static_cast<QWidget*>(bsSkinComboBox2),
                     static_cast<QWidget*>(bsSkinComboBox3), static_cast<QWidget*>(bsSkinComboBox4),
                     static_cast<QWidget*>(bsSkinComboBox9), static_cast<QWidget*>(bsSkinComboBox10)})
    w->setEnabled(false);
  bsSkinOfficeComboBox2->setEnabled(false);
  bsSkinOfficeComboBox2->repaint();
  bsSkinOfficeComboBox1->setEnabled(false);
  bsSkinButton5->setEnabled(false);
}

void TForm1::Button23Click() {
  for (QWidget* w : {static_cast<QWidget*>(bsSkinComboBox1), static_cast<QWidget*>(bsSkinComboBox2),
                     static_cast<QWidget*>(bsSkinComboBox3), static_cast<QWidget*>(bsSkinComboBox4),
                     static_cast<QWidget*>(bsSkinComboBox9), static_cast<QWidget*>(bsSkinComboBox10)})
    w->setEnabled(true);
  bsSkinOfficeComboBox2->setEnabled(true);
  bsSkinOfficeComboBox2->repaint();
  bsSkinOfficeComboBox1->setEnabled(true);
  bsSkinButton5->setEnabled(true);
}

}  // namespace shell
