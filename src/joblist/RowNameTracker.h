#pragma once
// Keeps a TakenOutputNames in step with the job list: every row's output name and input, as rows
// are appended, rewritten, exchanged and removed, by whichever handler does it. Each change costs
// the rows it touches, never a walk over the whole list. UI thread only.
#include <QObject>
#include <QString>

#include <vector>

#include "presets/OutputNaming.h"

class QAbstractItemModel;
class QModelIndex;

namespace joblist {

class RowNameTracker : public QObject {
  Q_OBJECT
 public:
  // Follows `model` (the job list's) from now on, starting from the rows it holds; `names` must
  // outlive the tracker.
  RowNameTracker(QAbstractItemModel* model, presets::TakenOutputNames& names, QObject* parent = nullptr);

 private:
  struct Row {
    QString input;
    QString output;
  };
  void rowsInserted(int first, int last);
  void rowsRemoved(int first, int last);
  void cellsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void rebuild();
  void setRow(std::size_t row, const QString& input, const QString& output);

  QAbstractItemModel* model_;
  presets::TakenOutputNames& names_;
  // What the names hold for each row, so that a rewritten cell lets go of its old text.
  std::vector<Row> rows_;
};

}  // namespace joblist
