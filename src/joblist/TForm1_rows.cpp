// Removing, clearing and moving job-list rows, with the engine's tasks, the rows' engine records
// and the row commands' enabled states kept in step. UI thread only; while a run is busy removing
// and clearing are not offered.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <utility>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/FocusLossFilter.h"
#include "joblist/JobRow.h"
#include "joblist/RowEdits.h"
#include "joblist/RowNameTracker.h"
#include "platform/Dialogs.h"
#include "platform/JobListView.h"
#include "platform/PositionSlider.h"
#include "shell/TForm1.h"

namespace shell {

void TForm1::connectJobListHandlers() {
  rowNameTracker_ = std::make_unique<joblist::RowNameTracker>(lvFiles->model(), takenOutputNames_);
  connect(N2, &QAction::triggered, this, [this] { btnAddClick(); });
  connect(N1111, &QAction::triggered, this, [this] { btnAddClick(); });
  connect(N3, &QAction::triggered, this, [this] { Button8Click(); });
  connect(N2222, &QAction::triggered, this, [this] { N2222Click(); });
  connect(N21, &QAction::triggered, this, [this] { N21Click(); });
  connect(N3331, &QAction::triggered, this, [this] { N3331Click(); });
  connect(bsSkinButton7, &QPushButton::clicked, this, [this] { bsSkinButton7Click(); });
  connect(N9, &QAction::triggered, this, [this] { bsSkinButton7Click(); });
  connect(bsSkinButton8, &QPushButton::clicked, this, [this] { bsSkinButton8Click(); });
  connect(N10, &QAction::triggered, this, [this] { bsSkinButton8Click(); });
  connect(bsSkinButton3, &QPushButton::clicked, this, [this] { bsSkinButton3Click(); });
  connect(N6, &QAction::triggered, this, [this] { bsSkinButton3Click(); });
  connect(bsSkinButton4, &QPushButton::clicked, this, [this] { bsSkinButton4Click(); });
  connect(N7, &QAction::triggered, this, [this] { bsSkinButton4Click(); });
  connect(bsSkinButton21, &QPushButton::clicked, this, [this] { bsSkinButton21Click(); });
  connect(N26, &QAction::triggered, this, [this] { N26Click(); });
  connect(lvFiles, &platform::JobListView::doubleClicked, this, [this] { lvFilesDblClick(); });
  // The editor commits when it loses the focus; Enter and Escape do nothing of their own.
  new joblist::FocusLossFilter(edt, [this] { edtExit(); });
  // A name typed longer than the editor widens it, within the list.
  connect(edt, &QLineEdit::textEdited, this, [this] {
    if (renameRowIndex_ >= 0) placeRenameEditor();
  });
}

void TForm1::setRowCommandsEnabled(bool enabled) {
  for (QWidget* w : {static_cast<QWidget*>(bsSkinButton7), static_cast<QWidget*>(bsSkinButton21),
                     static_cast<QWidget*>(bsSkinButton8), static_cast<QWidget*>(bsSkinButton2)})
    w->setEnabled(enabled);
  for (QAction* a : {N9, N26, N10, N12}) a->setEnabled(enabled);
}

void TForm1::Button15Click() {
  JobSlots.clear();
}

void TForm1::bsSkinButton7Click() {
  btnRemoveClick();  // removes the selected row and its task
}

void TForm1::bsSkinButton8Click() {
  btnClearClick();  // empties the list and the engine's tasks
}

void TForm1::btnRemoveClick() {
  const int row = lvFiles->itemIndex();
  if (row < 0) {
    platform::UserDialogs().Information(this, QStringLiteral("请先选择您需要删除的项目！"));
    return;
  }
  // The row's own task is the one carrying its tag, wherever the numbers say it is; after a run
  // the engine's list was rebuilt or emptied and holds none of it, and then no task is removed.
  int task = -1;
  if (static_cast<size_t>(row) < JobSlots.size() && JobSlots[static_cast<size_t>(row)].IO1.Tag != 0) {
    const int tag = JobSlots[static_cast<size_t>(row)].IO1.Tag;
    for (int t = 0; t < FFVCL->TaskCount() && task < 0; ++t) {
      if (FFVCL->TaskInput(t)->Tag == tag) task = t;
    }
  }
  if (task >= 0 && !FFVCL->RemoveTask(task)) {
    logJobList(kLogWarning, QStringLiteral("Removing the task of \"%1\" failed: %2")
                                .arg(lvFiles->cell(row, joblist::kColInputFile),
                                     QString::fromStdString(FFVCL->LastErrMsg)));
    task = -1;
  }
  lvFiles->removeRowAt(row);
  if (static_cast<size_t>(row) < JobSlots.size()) JobSlots.erase(JobSlots.begin() + row);
  if (renameRowIndex_ == row) {
    renameRowIndex_ = -1;
    edt->hide();
  } else if (renameRowIndex_ > row) {
    --renameRowIndex_;
  }
  if (task >= 0) {
    for (int r = 0; r < lvFiles->rowCountValue(); ++r)
      lvFiles->setCell(r, joblist::kColTaskNumber,
                       joblist::TaskNumberAfterRemoval(lvFiles->cell(r, joblist::kColTaskNumber), task + 1));
  }

  const bool rowsLeft = lvFiles->rowCountValue() > 0;
  setRowCommandsEnabled(rowsLeft);
  lvFiles->setFocus();
  if (rowsLeft) {
    lvFiles->setItemIndex(0);
    lvFiles->setFocus();
  } else {
    bsSkinPanel5->show();
    bsSkinPanel5->raise();
    StopPreviewPlayer();
    bsSkinSlider1->setValue(0);
  }
}

void TForm1::btnClearClick() {
  if (!FFVCL->ClearTasks())
    logJobList(kLogWarning,
               QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(FFVCL->LastErrMsg)));
  lvFiles->clearRows();
  renameRowIndex_ = -1;
  edt->hide();
  bsSkinMenuSpeedButton1->setEnabled(true);
  for (QAction* a : {N2, N3, N21, N1111, N2222, N3331}) a->setEnabled(true);
  setRowCommandsEnabled(false);
  Button15Click();
  bsSkinPanel5->show();
  bsSkinPanel5->raise();
  StopPreviewPlayer();
  bsSkinSlider1->setValue(0);
}

namespace {

// Exchanges two rows' cells in one repaint, and their engine records with them. A running
// task's notifications follow its file's row, so the moved rows keep their own progress.
void ExchangeRows(platform::JobListView& list, std::vector<joblist::JobSlot>& records, std::vector<shell::RunTask>& tasks,
                  int a, int b) {
  list.setUpdatesEnabled(false);
  const QStringList cellsA = list.rowCells(a);
  list.setRowCells(a, list.rowCells(b));
  list.setRowCells(b, cellsA);
  list.setUpdatesEnabled(true);
  if (static_cast<size_t>(std::max(a, b)) < records.size())
    std::swap(records[static_cast<size_t>(a)], records[static_cast<size_t>(b)]);
  for (shell::RunTask& task : tasks) {
    if (task.row == a) {
      task.row = b;
    } else if (task.row == b) {
      task.row = a;
    }
  }
}

}  // namespace

void TForm1::bsSkinButton3Click() {
  const int row = lvFiles->itemIndex();
  if (row <= 0) return;
  ExchangeRows(*lvFiles, JobSlots, runTasks_, row, row - 1);
  if (renameRowIndex_ == row || renameRowIndex_ == row - 1) renameRowIndex_ = renameRowIndex_ == row ? row - 1 : row;
  lvFiles->setItemIndex(row - 1);
  lvFiles->setFocus();
}

void TForm1::bsSkinButton4Click() {
  const int row = lvFiles->itemIndex();
  if (row < 0 || row >= lvFiles->rowCountValue() - 1) return;
  ExchangeRows(*lvFiles, JobSlots, runTasks_, row, row + 1);
  if (renameRowIndex_ == row || renameRowIndex_ == row + 1) renameRowIndex_ = renameRowIndex_ == row ? row + 1 : row;
  lvFiles->setItemIndex(row + 1);
  lvFiles->setFocus();
}

}  // namespace shell
