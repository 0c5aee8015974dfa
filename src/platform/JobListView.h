#pragma once
// The job list: a report list of rows with 25 text columns, whole-row single selection and
// grid lines. Columns 5 and 8 to 24 are hidden: they hold each row's settings as text.
//
// Every change of a row's selection state, by the user or by code, is reported through
// itemSelected(row, selected): first for the row that loses the selection, then for the
// row that gains it. UI thread only.
#include <QStringList>
#include <QTableWidget>

namespace platform {

class JobListView : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = 25;

  explicit JobListView(QWidget* parent = nullptr);

  // Column captions and the widths of the visible columns.
  void setColumns(const QStringList& captions, const QList<int>& widths);

  int rowCountValue() const { return rowCount(); }
  // Appends a row of up to 25 cells (missing ones are empty); returns its index.
  int appendRow(const QStringList& cells);
  QString cell(int row, int column) const;
  void setCell(int row, int column, const QString& text);
  QStringList rowCells(int row) const;
  void setRowCells(int row, const QStringList& cells);
  void removeRowAt(int row);
  void clearRows();

  // The selected row or -1.
  int itemIndex() const;
  // Selects `row` (-1 deselects), reporting the changes as a user's click would.
  void setItemIndex(int row);
  // The rectangle of a cell in the list's viewport coordinates.
  QRect cellRect(int row, int column) const;

 signals:
  void itemSelected(int row, bool selected);
  void clicked();
  void doubleClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // While the list has the focus, its current row wears a frame around the whole row.
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

}  // namespace platform
