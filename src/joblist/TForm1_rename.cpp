// Renaming a row's output name in the editor shown over its cell. UI thread only.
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
#include "platform/PictureListBox.h"
#include "presets/OutputNaming.h"
#include "presets/PresetTitleExtension.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {

void TForm1::openRenameEditor() {
  const int row = lvFiles->itemIndex();
  if (row < 0) return;
  if (edt->parentWidget() != lvFiles->viewport()) edt->setParent(lvFiles->viewport());
  edt->setText(presets::NameWithExtension(lvFiles->cell(row, joblist::kColOutputName), QString()));
  renameRowIndex_ = row;
  placeRenameEditor();
  edt->show();
  edt->setFocus();
}

void TForm1::placeRenameEditor() {
  // Over the output-name cell as the list shows it now.
  const QRect cell = lvFiles->cellRect(renameRowIndex_, joblist::kColOutputName);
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
  edt->setGeometry(joblist::RenameEditorRect(cell, needed, height, lvFiles->viewport()->width()));
}

void TForm1::bsSkinButton21Click() {
  if (lvFiles->itemIndex() < 0) {
    platform::UserDialogs().Information(this, QStringLiteral("请先选中您需要重命名的项目！"));
    return;
  }
  openRenameEditor();
}

void TForm1::N26Click() {
  bsSkinButton21Click();
}

void TForm1::lvFilesDblClick() {
  openRenameEditor();
}

void TForm1::edtExit() {
  // Hiding the editor takes its focus away once more: that loss commits nothing.
  if (committingRename_ || edt->isHidden()) return;
  const QString extension =
      presets::PresetTitleExtension(bsSkinOfficeComboBox1->item(bsSkinOfficeComboBox1->itemIndex()).title);
  const QString text = edt->text();
  // Only a plain name stays inside the output folder; anything else is treated like no name.
  if (!joblist::IsPlainFileName(text)) return;
  const int row = renameRowIndex_;
  committingRename_ = true;
  // Leaving the editor with the row's name as it was changes nothing, also when an earlier run
  // wrote that file.
  if (row >= 0 && row < lvFiles->rowCountValue() && text + extension != lvFiles->cell(row, joblist::kColOutputName)) {
    const QString path = freeRowOutputPath(row, text + extension, extension);
    lvFiles->setCell(row, joblist::kColOutputName, QFileInfo(path).fileName());
    if (static_cast<size_t>(row) < JobSlots.size()) JobSlots[static_cast<size_t>(row)].OO1.FileName = platform::FileSystemPath(path);
  }
  renameRowIndex_ = -1;
  edt->hide();
  committingRename_ = false;
}

QString TForm1::freeRowOutputPath(int row, const QString& name, const QString& extension) const {
  // Two rows never write one file, and no row writes onto an input. The run overwrites what it
  // finds, so an existing file is kept here unless the user allowed overwriting.
  presets::OutputNameRules rules;
  rules.overwriteExisting = Form5 && Form5->overwriteOutput();
  rules.rows = &takenOutputNames_;
  rules.ownOutputName = lvFiles->cell(row, joblist::kColOutputName);
  return presets::FreeRenamedOutputPath(Video_OutPut_Folder_Edit->text(), name, extension, rules);
}

}  // namespace shell
