// The preset catalogue: the category and preset lists, applying the current preset, and
// restoring a row's choices when it is selected.
#include "presets/PresetController.h"

#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>

#include <exception>
#include <string>

#include "engine/common/FFLogger.h"

#include "optionlists/ParameterListFiller.h"
#include "platform/Dialogs.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "presets/OutputNaming.h"
#include "presets/PresetTitleExtension.h"
#include "presets/RowPresetKey.h"

namespace presets {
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

PresetController::PresetController(const Widgets& widgets, engine::TFFLogger& logger, Links links)
    : w_(widgets), logger_(logger), links_(std::move(links)) {
  loadTables();
}

void PresetController::loadTables() {
  QString error;
  if (auto loaded = presets::LoadStartupTablesInEffect(&error)) {
    tables_ = std::move(*loaded);
  } else {
    // The program still starts; the lists stay empty, and the user is told why.
    platform::UserDialogs().Warning(w_.window, w_.window->windowTitle(),
                                    QStringLiteral("无法载入输出格式表，格式列表将为空。\n%1").arg(error));
  }
  fillCategoryList();
}

void PresetController::fillCategoryList() {
  const QMap<int, QIcon> icons = CategoryIcons(tables_.presets.catalogue);
  w_.categories->setImages(icons, kCategoryIconSize);
  w_.presetList->setImages(icons, kPresetIconSize);
  w_.categories->clearItems();
  for (const presets::PresetCategory& c : tables_.presets.catalogue.categories())
    w_.categories->addItem({QString(), c.caption, c.categoryCode});
  // Loading selects the first category without a notification; FormCreate fills the presets.
  const QSignalBlocker block(w_.categories);
  w_.categories->setCurrentIndex(w_.categories->count() > 0 ? 0 : -1);
}

int PresetController::currentPresetId() const {
  return tables_.presets.catalogue.presetIdAt(w_.categories->itemIndex(), w_.presetList->itemIndex());
}

void PresetController::fillPresetList() {
  w_.presetList->clearItems();
  const presets::PresetCategory* category = tables_.presets.catalogue.categoryAt(w_.categories->itemIndex());
  if (category) {
    for (const presets::PresetEntry& p : category->presets)
      w_.presetList->addItem({p.title, p.caption, category->categoryCode});
  }
  // Always chosen, also when the entry was already current: the preset handler refills the lists.
  w_.presetList->setItemIndex(0);
}

void PresetController::resetSettings() { settings_.Reset(); }

void PresetController::applyPreset(PresetFor purpose) {
  resetSettings();
  const presets::OutputSettings* entry = tables_.presets.outputSettings.find(currentPresetId());
  // Only an unloaded table leaves the lists without a preset; nothing is applied then.
  if (!entry) return;

  if (purpose == PresetFor::AddedFile) {
    // The file being added has no row yet: every row is another file whose output and input
    // the new name must not meet. No row is written.
    presets::OutputNameRules rules;
    rules.overwriteExisting = links_.overwriteOutput();
    rules.rows = &links_.takenOutputNames();
    presets::ApplyPresetForAdd(settings_, *entry, links_.outputFolder(), rules);
    return;
  }

  const int row = w_.rows->itemIndex();
  if (row < 0) {
    settings_.ApplyEntry(*entry);
    return;
  }
  links_.applyPresetToRow(row, settings_, *entry);
}

void PresetController::presetChosen() {
  fillParameterLists();
  const int presetPosition = w_.presetList->itemIndex();
  const QString extension = presets::PresetTitleExtension(w_.presetList->item(presetPosition).title);
  const int row = w_.rows->itemIndex();
  if (row < 0) return;
  // Without a preset (tables not loaded) there is nothing to apply, and no extension to give.
  if (currentPresetId() < 0) return;

  applyPreset(PresetFor::SelectedRow);
  listsToSettings();
  // The table's values for the six parameters may differ from what the lists show (and a
  // list whose text did not change kept its old pair): the row converts with what it shows,
  // except where a disc preset leaves a value to its standard.
  writeListsToSelectedRow();
  // A restore passes through its category's first preset: only its end names the row.
  if (!restoringRow_) giveSelectedRowExtension(extension);
  w_.rows->setCell(row, w_.columns.presetKey, presets::RowPresetKey({w_.categories->itemIndex(), presetPosition}));
  w_.rows->setFocus();
}

void PresetController::giveSelectedRowExtension(const QString& extension) {
  const int row = w_.rows->itemIndex();
  if (row < 0) return;
  const QString name = w_.rows->cell(row, w_.columns.outputName);
  // The user's own name stays while the extension stays: it is never numbered against itself.
  if (presets::ExtensionOf(name) == extension) return;
  const QString renamed = presets::NameWithExtension(name, extension);
  w_.rows->setCell(row, w_.columns.outputName, QFileInfo(links_.freeRowOutputPath(row, renamed, extension)).fileName());
}

void PresetController::rowSelected(int /*row*/, bool selected) {
  // The row losing the selection reports first; when another row is already selected, its own
  // notification follows at once and restores it, so the work is done once.
  if (!selected && w_.rows->itemIndex() >= 0) return;
  // Nothing may escape into the list's notification: a failing step ends the restore, and the
  // reason goes to the log.
  try {
    restoreSelectedRow();
  } catch (const std::exception& e) {
    logger_.Add(kLogError, std::string("Restoring the selected row failed: ") + e.what());
  } catch (...) {
    logger_.Add(kLogError, "Restoring the selected row failed.");
  }
}

void PresetController::restoreSelectedRow() {
  const int row = w_.rows->itemIndex();
  if (row < 0) return;
  // Both cells are read before any list moves: the handlers below rewrite them.
  const auto key = presets::DecodeRowPresetKey(w_.rows->cell(row, w_.columns.presetKey));
  const auto stored = optionlists::DecodeOptionIndexString(w_.rows->cell(row, w_.columns.optionIndex));
  if (!key || !stored) return;
  // A key that names no preset of the lists changes nothing, like one that is no number.
  const presets::PresetCategory* category = tables_.presets.catalogue.categoryAt(key->category);
  if (!category || key->preset >= category->presets.size()) return;

  {
    // The passes over the category's first preset and the stored one leave the row's name alone.
    restoringRow_ = true;
    const auto done = qScopeGuard([this] { restoringRow_ = false; });
    w_.categories->setItemIndex(key->category);
    w_.presetList->setItemIndex(key->preset);
  }
  if (const auto entry = tables_.optionLists.entry(currentPresetId())) {
    const optionlists::OptionPositions positions = optionlists::RestorePositions(*entry, *stored);
    for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder)
      parameterList(p)->setItemIndex(positions[optionlists::IndexOf(p)]);
  }
  // A list whose text did not change ran no handler: its column and pair are written here.
  writeListsToSelectedRow();
  listsToSettings();
  giveSelectedRowExtension(chosenPresetExtension());
  links_.previewFile(w_.rows->cell(row, w_.columns.inputFile));
}

QString PresetController::chosenPresetExtension() const {
  return presets::PresetTitleExtension(w_.presetList->item(w_.presetList->itemIndex()).title);
}

QString PresetController::rowPresetKey() const {
  return presets::RowPresetKey({w_.categories->itemIndex(), w_.presetList->itemIndex()});
}

}  // namespace presets
