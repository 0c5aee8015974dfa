#pragma once
// The file-type list of the two open dialogs: 42 entries, each a name shown in the dialog and a
// mask of ";"-separated patterns written for a file system that ignores letter case. Here the
// patterns are translated so that they match the same names on a case-sensitive file system.
// Plain data and functions; any thread.
#include <QList>
#include <QString>
#include <QStringList>

namespace joblist {

struct InputFilter {
  QString name;  // as the dialog shows it, such as "AVI文件 (*.avi)"
  QString mask;  // the patterns, ";" between two, such as "*.avi" or "*.rm;*.rmvb"
};

// The 42 entries in their order; the first, "所有文件格式 (*.*)", is preselected.
const QList<InputFilter>& InputFilters();

// The patterns of a mask as they match here: blanks around a pattern dropped, each letter as a
// bracket of both cases ("*.AVI" gives "*.[aA][vV][iI]"), "*.*" as "*" so that names without a
// dot match too, and a pattern that repeats an earlier one (in any letter case) left out.
QStringList CaseInsensitivePatterns(const QString& mask);

// One entry in the form the platform's file dialog reads: its name, then its translated
// patterns in brackets, separated by blanks. The dialog shows the name only.
QString DialogNameFilter(const InputFilter& filter);
// Every entry in that form, in order: what Button21Click gives both open dialogs.
QStringList DialogNameFilters();

}  // namespace joblist
