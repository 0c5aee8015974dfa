/*
 * A table of whole rows, with at most one selected, that turns Qt's cell-level signals into
 * row-level ones. It emits itemSelected for each row that loses or gains the selection, and
 * clicked and doubleClicked once the base class has handled the mouse. Rows are filled and read as
 * lists of texts, one per column, and every cell holds an item. While the list has focus,
 * paintEvent frames the current row, and changes of focus or of the current index repaint the
 * viewport so that the frame follows.
 */
#include "platform/JobListView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Relative luminance (0 black .. 1 white), to pick the ink that stands out most from a fill.
double Luminance(const QColor& c) {
  // Each channel, from 0 to 1, is taken off the sRGB gamma curve before weighting, and green
  // weighs most: white gives 1 and black gives 0.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Always at least 1, and the same either way round: black on white gives (1 + 0.05) / (0 + 0.05) =
// 21.
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

JobListView::JobListView(QWidget* parent) : QTableWidget(0, kColumnCount, parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A list of whole rows: Tab leaves it for the next control instead of walking its cells.
  setTabKeyNavigation(false);
  setShowGrid(true);
  setWordWrap(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Hidden columns still hold cells, so rowCells and setRowCells keep every column's text, and
  // setColumns leaves their widths alone.
  for (int c : {5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) setColumnHidden(c, true);

  // Qt reports selected cells, so a row shows up once per column: each row is counted once here,
  // and losses are emitted before gains. Moving the selection from row 2 to row 5 emits
  // itemSelected(2, false), then itemSelected(5, true).
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            QList<int> lost, gained;
            for (const QModelIndex& i : deselected.indexes()) {
              if (!lost.contains(i.row())) lost << i.row();
            }
            for (const QModelIndex& i : selected.indexes()) {
              if (!gained.contains(i.row())) gained << i.row();
            }
            for (int r : lost) emit itemSelected(r, false);
            for (int r : gained) emit itemSelected(r, true);
          });
}

void JobListView::setColumns(const QStringList& captions, const QList<int>& widths) {
  setHorizontalHeaderLabels(captions);
  for (int c = 0; c < std::min<int>(widths.size(), kColumnCount); ++c) {
    if (!isColumnHidden(c)) setColumnWidth(c, widths[c]);
  }
}

int JobListView::appendRow(const QStringList& cells) {
  const int row = rowCount();
  insertRow(row);
  // Every column gets an item, an empty one past the end of `cells`, so later reads and writes
  // find one.
  for (int c = 0; c < kColumnCount; ++c) setItem(row, c, new QTableWidgetItem(c < cells.size() ? cells[c] : QString()));
  return row;
}

QString JobListView::cell(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it ? it->text() : QString();
}

void JobListView::setCell(int row, int column, const QString& text) {
  // Out-of-range positions are ignored, and a cell without an item gets a new one.
  if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return;
  QTableWidgetItem* it = item(row, column);
  if (it) {
    it->setText(text);
  } else {
    setItem(row, column, new QTableWidgetItem(text));
  }
}

QStringList JobListView::rowCells(int row) const {
  QStringList cells;
  for (int c = 0; c < kColumnCount; ++c) cells << cell(row, c);
  return cells;
}

void JobListView::setRowCells(int row, const QStringList& cells) {
  // A shorter list empties the remaining columns.
  for (int c = 0; c < kColumnCount; ++c) setCell(row, c, c < cells.size() ? cells[c] : QString());
}

void JobListView::removeRowAt(int row) {
  if (row >= 0 && row < rowCount()) removeRow(row);
}

// Removes every row; the column captions and widths stay.
void JobListView::clearRows() { setRowCount(0); }

int JobListView::itemIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  // -1 when no row is selected.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void JobListView::setItemIndex(int row) {
  // Any row out of range, -1 included, clears the selection.
  if (row < 0 || row >= rowCount()) {
    clearSelection();
    return;
  }
  selectRow(row);
  // The current cell moves to the selected row without changing the selection, so the focus frame
  // sits on that row.
  setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
}

QRect JobListView::cellRect(int row, int column) const { return visualRect(model()->index(row, column)); }

void JobListView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class runs first, so the selection has already changed when clicked is emitted, on
  // every release, whether or not it lands on a row.
  QTableWidget::mouseReleaseEvent(event);
  emit clicked();
}

void JobListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

void JobListView::paintEvent(QPaintEvent* event) {
  QTableWidget::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return;
  QRect row;
  // The frame spans the union of the row's visible cells, clipped to the viewport; a row scrolled
  // out of view leaves it empty and nothing is drawn.
  for (int c = 0; c < columnCount(); ++c) {
    if (!isColumnHidden(c)) row |= cellRect(current.row(), c);
  }
  row &= viewport()->rect();
  if (row.isEmpty()) return;
  // The frame is drawn over the row's own fill: of the skin's two inks for rows, the one that
  // stands out more from that fill (a skin's light text can be weak on its selection colour).
  const bool selected = selectionModel()->isRowSelected(current.row(), QModelIndex());
  const QColor fill = palette().color(selected ? QPalette::Highlight : QPalette::Base);
  const QColor text = palette().color(QPalette::Text), selectedText = palette().color(QPalette::HighlightedText);
  const QColor ink = Contrast(text, fill) >= Contrast(selectedText, fill) ? text : selectedText;
  QPainter p(viewport());
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  // A 2-pixel pen on a rectangle inset by 1 pixel keeps the stroke inside the row.
  p.drawRect(QRectF(row).adjusted(1, 1, -1, -1));
}

// The frame is drawn only while the list has focus, so gaining focus here and losing it below both
// repaint.
void JobListView::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  viewport()->update();
}

void JobListView::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  viewport()->update();
}

void JobListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableWidget::currentChanged(current, previous);
  // The base repaints only the two current cells; the frame spans their rows.
  viewport()->update();
}

}  // namespace platform
