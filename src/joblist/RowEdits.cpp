#include "joblist/RowEdits.h"

#include <QDir>

namespace joblist {

bool IsPlainFileName(const QString& text) {
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) return false;
  for (const QChar c : text) {
    if (c == '/' || c == QDir::separator()) return false;
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

QString TaskNumberAfterRemoval(const QString& cell, int removedNumber) {
  bool ok = false;
  const int number = cell.toInt(&ok);
  if (!ok || number <= removedNumber) return cell;
  return QString::number(number - 1);
}

}  // namespace joblist
