// The preset catalogue in the main window: the category and preset lists, applying the current
// preset to CurrentSettings and to the selected row, and restoring a row's choices when it is
// selected. UI thread only; the handlers run nested inside the lists' notifications.
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>

#include <exception>
#include <string>

#include "engine/common/FFLogger.h"

#include "joblist/JobRow.h"
#include "joblist/RowSettingsColumns.h"
#include "optionlists/ParameterListFiller.h"
#include "platform/Dialogs.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "platform/TextListBox.h"
#include "presets/OutputNaming.h"
#include "presets/PresetTitleExtension.h"
#include "presets/RowPresetKey.h"
#include "shell/AppTitle.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {
namespace {

constexpr int kCategoryIconSize = 48;
constexpr int kPresetIconSize = 32;
constexpr int kLogError = 16;  // FFmpeg's AV_LOG_ERROR, the level of the program's own log lines too

// Each category's icon at the index of its CategoryCode, as both picture lists look them up.
QMap<int, QIcon> CategoryIcons(const presets::PresetCatalogue& catalogue) {
  QMap<int, QIcon> icons;
  for (const presets::PresetCategory& c : catalogue.categories())
    icons.insert(c.categoryCode, QIcon(QStringLiteral(":/resources/icons/cat_%1.svg").arg(c.categoryCode)));
  return icons;
}

}  // namespace

void TForm1::loadTables() {
  QString error;
  if (auto loaded = presets::LoadStartupTablesInEffect(&error)) {
    tables_ = std::move(*loaded);
  } else {
    // The program still starts; the lists stay empty, and the user is told why.
    platform::UserDialogs().Warning(this, kAppTitle,
                                    QStringLiteral("无法载入输出格式表，格式列表将为空。\n%1").arg(error));
  }
  fillCategoryList();
}

void TForm1::fillCategoryList() {
  const QMap<int, QIcon> icons = CategoryIcons(tables_.presets.catalogue);
  bsSkinOfficeComboBox2->setImages(icons, kCategoryIconSize);
  bsSkinOfficeComboBox1->setImages(icons, kPresetIconSize);
  bsSkinOfficeComboBox2->clearItems();
  for (const presets::PresetCategory& c : tables_.presets.catalogue.categories())
    bsSkinOfficeComboBox2->addItem({QString(), c.caption, c.categoryCode});
  // Loading selects the first category without a notification; FormCreate fills the presets.
  const QSignalBlocker block(bsSkinOfficeComboBox2);
  bsSkinOfficeComboBox2->setCurrentIndex(bsSkinOfficeComboBox2->count() > 0 ? 0 : -1);
}

void TForm1::connectPresetHandlers() {
  connect(bsSkinOfficeComboBox2, &platform::PictureListBox::changed, this, [this] { bsSkinOfficeComboBox2Change(); });
  connect(bsSkinOfficeComboBox1, &platform::PictureListBox::changed, this, [this] { bsSkinOfficeComboBox1Change(); });
  connect(lvFiles, &platform::JobListView::itemSelected, this,
          [this](int row, bool selected) { lvFilesSelectItem(row, selected); });
}

int TForm1::currentPresetId() const {
  return tables_.presets.catalogue.presetIdAt(bsSkinOfficeComboBox2->itemIndex(), bsSkinOfficeComboBox1->itemIndex());
}

void TForm1::Button2Click() {
  bsSkinOfficeComboBox1->clearItems();
  const presets::PresetCategory* category =
      tables_.presets.catalogue.categoryAt(bsSkinOfficeComboBox2->itemIndex());
  if (category) {
    for (const presets::PresetEntry& p : category->presets)
      bsSkinOfficeComboBox1->addItem({p.title, p.caption, category->categoryCode});
  }
  // Always chosen, also when the entry was already current: the preset handler refills the lists.
  bsSkinOfficeComboBox1->setItemIndex(0);
}

void TForm1::bsSkinOfficeComboBox2Change() {
  Button2Click();
}

void TForm1::Button6Click() {
  CurrentSettings.Reset();
}

void TForm1::Button5Click(PresetFor purpose) {
  Button6Click();
  const presets::OutputSettings* entry = tables_.presets.outputSettings.find(currentPresetId());
  // Only an unloaded table leaves the lists without a preset; nothing is applied then.
  if (!entry) return;

  if (purpose == PresetFor::AddedFile) {
    // The file being added has no row yet: every row is another file whose output and input
    // the new name must not meet. No row is written.
    presets::OutputNameRules rules;
    rules.overwriteExisting = Form5 && Form5->overwriteOutput();
    rules.rows = &takenOutputNames_;
    presets::ApplyPresetForAdd(CurrentSettings, *entry, Video_OutPut_Folder_Edit->text(), rules);
    return;
  }

  const int row = lvFiles->itemIndex();
  if (row < 0) {
    CurrentSettings.ApplyEntry(*entry);
    return;
  }
  joblist::JobRow cells;
  const QStringList texts = lvFiles->rowCells(row);
  for (int c = 0; c < joblist::kJobColumnCount; ++c) cells[c] = texts.value(c);
  joblist::ApplyPresetToRow(CurrentSettings, *entry, cells);
  for (int c = joblist::kFirstSettingsColumn; c <= joblist::kLastSettingsColumn; ++c) lvFiles->setCell(row, c, cells[c]);
}

void TForm1::bsSkinOfficeComboBox1Change() {
  Button18Click();
  const int presetPosition = bsSkinOfficeComboBox1->itemIndex();
  const QString extension = presets::PresetTitleExtension(bsSkinOfficeComboBox1->item(presetPosition).title);
  const int row = lvFiles->itemIndex();
  if (row < 0) return;
  // Without a preset (tables not loaded) there is nothing to apply, and no extension to give.
  if (currentPresetId() < 0) return;

  Button5Click(PresetFor::SelectedRow);
  Button13Click();
  // The table's values for the six parameters may differ from what the lists show (and a
  // list whose text did not change kept its old pair): the row converts with what it shows,
  // except where a disc preset leaves a value to its standard.
  writeListsToSelectedRow();
  // A restore passes through its category's first preset: only its end names the row.
  if (!restoringRow_) giveSelectedRowExtension(extension);
  lvFiles->setCell(row, joblist::kColPresetKey,
                   presets::RowPresetKey({bsSkinOfficeComboBox2->itemIndex(), presetPosition}));
  lvFiles->setFocus();
}

void TForm1::giveSelectedRowExtension(const QString& extension) {
  const int row = lvFiles->itemIndex();
  if (row < 0) return;
  const QString name = lvFiles->cell(row, joblist::kColOutputName);
  // The user's own name stays while the extension stays: it is never numbered against itself.
  if (presets::ExtensionOf(name) == extension) return;
  const QString renamed = presets::NameWithExtension(name, extension);
  lvFiles->setCell(row, joblist::kColOutputName, QFileInfo(freeRowOutputPath(row, renamed, extension)).fileName());
}

void TForm1::lvFilesSelectItem(int /*row*/, bool selected) {
  // The row losing the selection reports first; when another row is already selected, its own
  // notification follows at once and restores it, so the work is done once.
  if (!selected && lvFiles->itemIndex() >= 0) return;
  // Nothing may escape into the list's notification: a failing step ends the restore, and the
  // reason goes to the log.
  try {
    restoreSelectedRow();
  } catch (const std::exception& e) {
    FFLogger->Add(kLogError, std::string("Restoring the selected row failed: ") + e.what());
  } catch (...) {
    FFLogger->Add(kLogError, "Restoring the selected row failed.");
  }
}

void TForm1::restoreSelectedRow() {
  const int row = lvFiles->itemIndex();
  if (row < 0) return;
  // Both cells are read before any list moves: the handlers below rewrite them.
  const auto key = presets::DecodeRowPresetKey(lvFiles->cell(row, joblist::kColPresetKey));
  const auto stored = optionlists::DecodeOptionIndexString(lvFiles->cell(row, joblist::kColOptionIndex));
  if (!key || !stored) return;
  // A key that names no preset of the lists changes nothing, like one that is no number.
  const presets::PresetCategory* category = tables_.presets.catalogue.categoryAt(key->category);
  if (!category || key->preset >= category->presets.size()) return;

  {
    // The passes over the category's first preset and the stored one leave the row's name alone.
    restoringRow_ = true;
    const auto done = qScopeGuard([this] { restoringRow_ = false; });
    bsSkinOfficeComboBox2->setItemIndex(key->category);
    bsSkinOfficeComboBox1->setItemIndex(key->preset);
  }
  if (const auto entry = tables_.optionLists.entry(currentPresetId())) {
    const optionlists::OptionPositions positions = optionlists::RestorePositions(*entry, *stored);
    for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder)
      parameterList(p)->setItemIndex(positions[optionlists::IndexOf(p)]);
  }
  // A list whose text did not change ran no handler: its column and pair are written here.
  writeListsToSelectedRow();
  Button13Click();
  giveSelectedRowExtension(
      presets::PresetTitleExtension(bsSkinOfficeComboBox1->item(bsSkinOfficeComboBox1->itemIndex()).title));
  bsSkinSlider1->setValue(0);
  preview_->setFileName(lvFiles->cell(row, joblist::kColInputFile));
  Button31Click();
}

}  // namespace shell
