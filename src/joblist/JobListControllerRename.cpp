// Renaming a row's output name in the editor shown over its cell, and the rows' free output names.
#include "joblist/JobListController.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "joblist/JobRow.h"
#include "joblist/RowEdits.h"
#include "platform/Dialogs.h"
#include "platform/FileSystemPath.h"
#include "platform/JobListView.h"
#include "presets/OutputNaming.h"
#include "presets/PresetController.h"

namespace joblist {

void JobListController::openRenameEditor() {
  const int row = w_.list->itemIndex();
  if (row < 0) return;
  if (w_.renameEditor->parentWidget() != w_.list->viewport()) w_.renameEditor->setParent(w_.list->viewport());
  w_.renameEditor->setText(presets::NameWithExtension(w_.list->cell(row, kColOutputName), QString()));
  renameRowIndex_ = row;
  placeRenameEditor();
  w_.renameEditor->show();
  w_.renameEditor->setFocus();
}

void JobListController::placeRenameEditor() {
  QLineEdit* edt = w_.renameEditor;
  // Over the output-name cell as the list shows it now.
  const QRect cell = w_.list->cellRect(renameRowIndex_, kColOutputName);
  QStyleOptionFrame opt;
  opt.initFrom(edt);
  opt.lineWidth = edt->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edt);
  // A font whose line is taller than the row gets a taller box, centred on the row.
  const int height = std::max(cell.height(), edt->fontMetrics().height() + 2 * opt.lineWidth);
  // The whole name and the text cursor after it, inside the two pixels the editor keeps clear on
  // each side of its text and whatever frame and padding the skin gives it: a name the column
  // would cut is otherwise shown by its end only.
  const QMargins margins = edt->textMargins();
  const int text = edt->fontMetrics().horizontalAdvance(edt->text()) + 2 * 2 + margins.left() + margins.right() +
                   edt->style()->pixelMetric(QStyle::PM_TextCursorWidth, &opt, edt) + 1;
  const int needed =
      edt->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, edt->fontMetrics().height()), edt).width();
  edt->setGeometry(RenameEditorRect(cell, needed, height, w_.list->viewport()->width()));
}

void JobListController::renameSelectedRow() {
  if (w_.list->itemIndex() < 0) {
    platform::UserDialogs().Information(w_.window, QStringLiteral("请先选中您需要重命名的项目！"));
    return;
  }
  openRenameEditor();
}

void JobListController::commitRename() {
  // Hiding the editor takes its focus away once more: that loss commits nothing.
  if (committingRename_ || w_.renameEditor->isHidden()) return;
  const QString extension = presets_.chosenPresetExtension();
  const QString text = w_.renameEditor->text();
  // Only a plain name stays inside the output folder; anything else is treated like no name.
  if (!IsPlainFileName(text)) return;
  const int row = renameRowIndex_;
  committingRename_ = true;
  // Leaving the editor with the row's name as it was changes nothing, also when an earlier run
  // wrote that file.
  if (row >= 0 && row < w_.list->rowCountValue() && text + extension != w_.list->cell(row, kColOutputName)) {
    const QString path = freeRowOutputPath(row, text + extension, extension);
    w_.list->setCell(row, kColOutputName, QFileInfo(path).fileName());
    if (static_cast<size_t>(row) < slots_.size())
      slots_[static_cast<size_t>(row)].OO1.FileName = platform::FileSystemPath(path);
  }
  renameRowIndex_ = -1;
  w_.renameEditor->hide();
  committingRename_ = false;
}

QString JobListController::freeRowOutputPath(int row, const QString& name, const QString& extension) const {
  // Two rows never write one file, and no row writes onto an input. The run overwrites what it
  // finds, so an existing file is kept here unless the user allowed overwriting.
  presets::OutputNameRules rules;
  rules.overwriteExisting = links_.overwriteOutput();
  rules.rows = &takenOutputNames_;
  rules.ownOutputName = w_.list->cell(row, kColOutputName);
  return presets::FreeRenamedOutputPath(links_.outputFolder(), name, extension, rules);
}

void JobListController::freeRowOutputNames() {
  // The rows' names were made free in the folder of their time; the next run writes them here.
  for (int row = 0; row < w_.list->rowCountValue(); ++row) {
    const QString name = w_.list->cell(row, kColOutputName);
    if (name.isEmpty()) continue;
    const QString free = QFileInfo(freeRowOutputPath(row, name, presets::ExtensionOf(name))).fileName();
    if (free != name) w_.list->setCell(row, kColOutputName, free);
  }
}

}  // namespace joblist
