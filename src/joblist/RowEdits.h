#pragma once
// Checks and number rules of the row commands: the rename text, the rename editor's place and the
// task numbers after a removal. Plain functions; any thread.
#include <QRect>
#include <QString>

namespace joblist {

// True when `text` can stand as an output file name in the output folder: not empty, not "." or
// "..", no path separator and no control character. Anything else would write outside the
// folder or make a name the user cannot see.
bool IsPlainFileName(const QString& text);

// Where the rename editor stands over the output-name cell `cell` of a list whose viewport is
// `viewportWidth` wide (the viewport's coordinates): `height` high and centred on the row; as wide
// as the name needs (`needed`), never narrower than the cell nor wider than the viewport; at the
// cell's left edge, moved left as far as it must to end inside the viewport.
QRect RenameEditorRect(const QRect& cell, int needed, int height, int viewportWidth);

// The 视频序号 cell of a remaining row after the task numbered `removedNumber` was removed: one
// lower when it was higher, else unchanged. A cell that is no number stays as it is.
QString TaskNumberAfterRemoval(const QString& cell, int removedNumber);

}  // namespace joblist
