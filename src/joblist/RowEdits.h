#pragma once
// Checks and number rules of the row commands: the rename text and the task numbers after a
// removal. Plain functions; any thread.
#include <QString>

namespace joblist {

// True when `text` can stand as an output file name in the output folder: not empty, not "." or
// "..", no path separator and no control character. Anything else would write outside the
// folder or make a name the user cannot see.
bool IsPlainFileName(const QString& text);

// The 视频序号 cell of a remaining row after the task numbered `removedNumber` was removed: one
// lower when it was higher, else unchanged. A cell that is no number stays as it is.
QString TaskNumberAfterRemoval(const QString& cell, int removedNumber);

}  // namespace joblist
