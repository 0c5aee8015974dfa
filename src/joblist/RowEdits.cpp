/*
 * Three stateless helpers for the row commands, usable from any thread.
 */
#include "joblist/RowEdits.h"

#include <QDir>
#include <algorithm>

namespace joblist {

bool IsPlainFileName(const QString& text) {
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) return false;
  for (const QChar c : text) {
    // Both '/' and the platform separator are refused, so "a/b" fails on every system.
    if (c == '/' || c == QDir::separator()) return false;
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

QRect RenameEditorRect(const QRect& cell, int needed, int height, int viewportWidth) {
  // Worked example: a cell 100 wide at left 350, needed 180, viewport 400 gives width 180 and left
  // clamped to 220, so the box ends at 400. With height 30 over a 20-high cell, the box starts 5
  // pixels above the cell.
  const int width = std::min(std::max(needed, cell.width()), std::max(viewportWidth, 1));
  const int left = std::clamp(cell.left(), 0, std::max(0, viewportWidth - width));
  return QRect(left, cell.top() - (height - cell.height()) / 2, width, height);
}

QString TaskNumberAfterRemoval(const QString& cell, int removedNumber) {
  bool ok = false;
  const int number = cell.toInt(&ok);
  // A cell equal to the removed number is kept as it is, like the lower ones.
  if (!ok || number <= removedNumber) return cell;
  return QString::number(number - 1);
}

}  // namespace joblist
