/*
 * Mirrors each model row's input-file and output-name cells in rows_, and every change to a pair
 * goes through setRow, which takes the old text out of the shared TakenOutputNames and adds the
 * new text. Model signals drive it: inserts and removals shift rows_ in place, data changes reread
 * the rows they touch, and moves, resets and layout changes rebuild everything. The constructor's
 * rebuild takes in the rows the model already holds.
 */
#include "joblist/RowNameTracker.h"

#include <QAbstractItemModel>

#include "joblist/JobRow.h"

namespace joblist {

RowNameTracker::RowNameTracker(QAbstractItemModel* model, presets::TakenOutputNames& names, QObject* parent)
    : QObject(parent), model_(model), names_(names) {
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) { cellsChanged(topLeft, bottomRight); });
  // Moves and resets are not how the job list changes its rows; should one come, start afresh.
  connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { rebuild(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(); });
  rebuild();
}

void RowNameTracker::setRow(std::size_t row, const QString& input, const QString& output) {
  // The entry must already exist; each caller sizes rows_ first. Comparing before touching the
  // names means an unchanged cell costs nothing.
  Row& held = rows_[row];
  if (held.input != input) {
    names_.removeInput(held.input);
    names_.addInput(input);
    held.input = input;
  }
  if (held.output != output) {
    names_.removeOutputName(held.output);
    names_.addOutputName(output);
    held.output = output;
  }
}

void RowNameTracker::rowsInserted(int first, int last) {
  // A range that cannot fit the held rows means rows_ and the model disagree, so the tracker
  // starts afresh.
  if (first < 0 || static_cast<std::size_t>(first) > rows_.size() || last < first) {
    rebuild();
    return;
  }
  // Worked example: inserting rows 2..4 into 5 held rows adds three empty entries at index 2, and
  // the old entries 2..4 move to 5..7.
  rows_.insert(rows_.begin() + first, static_cast<std::size_t>(last - first + 1), Row{});
  // A row usually arrives empty and gets its cells next; one that came with them is read now.
  for (int r = first; r <= last; ++r)
    setRow(static_cast<std::size_t>(r), model_->index(r, kColInputFile).data().toString(),
           model_->index(r, kColOutputName).data().toString());
}

void RowNameTracker::rowsRemoved(int first, int last) {
  if (first < 0 || last < first || static_cast<std::size_t>(last) >= rows_.size()) {
    rebuild();
    return;
  }
  // Setting each departing row to empty texts releases its names before its entries are erased.
  for (int r = first; r <= last; ++r) setRow(static_cast<std::size_t>(r), QString(), QString());
  rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
}

void RowNameTracker::cellsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  // Only columns 0 to 3 can hold the input (0) or the output name (3), so a range lying wholly
  // right of column 3 is ignored.
  if (topLeft.column() > kColOutputName || bottomRight.column() < kColInputFile) return;
  const int first = std::max(topLeft.row(), 0);
  // Rows beyond rows_ are clamped off, so a change to a row the tracker does not hold is skipped.
  const int last = std::min(bottomRight.row(), static_cast<int>(rows_.size()) - 1);
  for (int r = first; r <= last; ++r)
    setRow(static_cast<std::size_t>(r), model_->index(r, kColInputFile).data().toString(),
           model_->index(r, kColOutputName).data().toString());
}

void RowNameTracker::rebuild() {
  // Every held name is released first, so nothing stays registered for rows that are gone.
  for (std::size_t r = 0; r < rows_.size(); ++r) setRow(r, QString(), QString());
  rows_.assign(static_cast<std::size_t>(model_->rowCount()), Row{});
  for (int r = 0; r < model_->rowCount(); ++r)
    setRow(static_cast<std::size_t>(r), model_->index(r, kColInputFile).data().toString(),
           model_->index(r, kColOutputName).data().toString());
}

}  // namespace joblist
