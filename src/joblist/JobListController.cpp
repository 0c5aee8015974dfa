// The job list's controller: removing, clearing and moving rows with the engine's tasks and the
// rows' engine records kept in step. Which commands the rows allow the window decides from them.
#include "joblist/JobListController.h"

#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <utility>

#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "joblist/RowEdits.h"
#include "joblist/RowNameTracker.h"
#include "joblist/RowSettingsColumns.h"
#include "platform/Dialogs.h"
#include "platform/JobListView.h"
#include "platform/PositionSlider.h"

namespace joblist {

namespace {

constexpr int kLogWarning = 24;  // FFmpeg's AV_LOG_WARNING

}  // namespace

JobListController::JobListController(const Widgets& widgets, engine::TFFmpegVCL& engine, engine::TFFLogger& logger,
                                     presets::PresetController& presets, Links links)
    : w_(widgets), engine_(engine), logger_(logger), presets_(presets), links_(std::move(links)) {
  rowNameTracker_ = std::make_unique<RowNameTracker>(w_.list->model(), takenOutputNames_);
  // A name typed longer than the editor widens it, within the list.
  connect(w_.renameEditor, &QLineEdit::textEdited, this, [this] {
    if (renameRowIndex_ >= 0) placeRenameEditor();
  });
}

JobListController::~JobListController() = default;

void JobListController::log(int level, const QString& message) { logger_.Add(level, message.toStdString()); }

void JobListController::clearStatusCells(int row) {
  for (int c : {kColProgress, kColSpeed, kColCurrentTime, kColConvertedSize}) w_.list->setCell(row, c, QString());
}

QString JobListController::selectedInputFile() const {
  const int row = w_.list->itemIndex();
  return row < 0 ? QString() : w_.list->cell(row, kColInputFile);
}

void JobListController::applyPresetToRow(int row, presets::CurrentSettings& settings,
                                         const presets::OutputSettings& entry) {
  JobRow cells;
  const QStringList texts = w_.list->rowCells(row);
  for (int c = 0; c < kJobColumnCount; ++c) cells[c] = texts.value(c);
  ApplyPresetToRow(settings, entry, cells);
  for (int c = kFirstSettingsColumn; c <= kLastSettingsColumn; ++c) w_.list->setCell(row, c, cells[c]);
}

void JobListController::clearSlots() { slots_.clear(); }

int JobListController::rowTag(int row) const {
  return row >= 0 && static_cast<size_t>(row) < slots_.size() ? slots_[static_cast<size_t>(row)].IO1.Tag : 0;
}

void JobListController::setRowRecords(int row, const JobSlot& records) {
  if (row < 0 || row >= w_.list->rowCountValue()) return;
  // The add keeps records and rows in step; a row that has no records yet gets its place here.
  if (static_cast<size_t>(row) >= slots_.size()) slots_.resize(static_cast<size_t>(row) + 1);
  slots_[static_cast<size_t>(row)] = records;
}

void JobListController::removeSelectedRow() {
  const int row = w_.list->itemIndex();
  if (row < 0) {
    platform::UserDialogs().Information(w_.window, QStringLiteral("请先选择您需要删除的项目！"));
    return;
  }
  // The row's own task is the one carrying its tag, wherever the numbers say it is; after a run
  // the engine's list was rebuilt or emptied and holds none of it, and then no task is removed.
  int task = -1;
  if (static_cast<size_t>(row) < slots_.size() && slots_[static_cast<size_t>(row)].IO1.Tag != 0) {
    const int tag = slots_[static_cast<size_t>(row)].IO1.Tag;
    for (int t = 0; t < engine_.TaskCount() && task < 0; ++t) {
      if (engine_.TaskInput(t)->Tag == tag) task = t;
    }
  }
  if (task >= 0 && !engine_.RemoveTask(task)) {
    log(kLogWarning, QStringLiteral("Removing the task of \"%1\" failed: %2")
                         .arg(w_.list->cell(row, kColInputFile), QString::fromStdString(engine_.LastErrMsg)));
    task = -1;
  }
  w_.list->removeRowAt(row);
  if (static_cast<size_t>(row) < slots_.size()) slots_.erase(slots_.begin() + row);
  if (renameRowIndex_ == row) {
    renameRowIndex_ = -1;
    w_.renameEditor->hide();
  } else if (renameRowIndex_ > row) {
    --renameRowIndex_;
  }
  if (task >= 0) {
    for (int r = 0; r < w_.list->rowCountValue(); ++r)
      w_.list->setCell(r, kColTaskNumber, TaskNumberAfterRemoval(w_.list->cell(r, kColTaskNumber), task + 1));
  }

  const bool rowsLeft = w_.list->rowCountValue() > 0;
  w_.list->setFocus();
  if (rowsLeft) {
    w_.list->setItemIndex(0);
    w_.list->setFocus();
  } else {
    w_.emptyPicture->show();
    w_.emptyPicture->raise();
    links_.stopPreview();
    w_.previewSlider->setValue(0);
  }
}

void JobListController::clearRows() {
  if (!engine_.ClearTasks())
    log(kLogWarning,
        QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(engine_.LastErrMsg)));
  w_.list->clearRows();
  renameRowIndex_ = -1;
  w_.renameEditor->hide();
  clearSlots();
  w_.emptyPicture->show();
  w_.emptyPicture->raise();
  links_.stopPreview();
  w_.previewSlider->setValue(0);
}

void JobListController::moveSelectedRow(int by) {
  const int a = w_.list->itemIndex();
  const int b = a + by;
  if (a < 0 || b < 0 || b >= w_.list->rowCountValue()) return;
  // Both rows' cells change in one repaint, and their engine records with them. A running task's
  // notifications follow its file's row, so the moved rows keep their own progress.
  w_.list->setUpdatesEnabled(false);
  const QStringList cellsA = w_.list->rowCells(a);
  w_.list->setRowCells(a, w_.list->rowCells(b));
  w_.list->setRowCells(b, cellsA);
  w_.list->setUpdatesEnabled(true);
  if (static_cast<size_t>(std::max(a, b)) < slots_.size())
    std::swap(slots_[static_cast<size_t>(a)], slots_[static_cast<size_t>(b)]);
  links_.rowsExchanged(a, b);
  if (renameRowIndex_ == a || renameRowIndex_ == b) renameRowIndex_ = renameRowIndex_ == a ? b : a;
  w_.list->setItemIndex(b);
  w_.list->setFocus();
}

void JobListController::moveSelectedRowUp() { moveSelectedRow(-1); }

void JobListController::moveSelectedRowDown() { moveSelectedRow(1); }

}  // namespace joblist
