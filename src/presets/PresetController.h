#pragma once
// The preset catalogue and the six parameter lists of the main window: the category and preset
// lists, applying the current preset to CurrentSettings and to the selected row, the lists' texts
// into CurrentSettings, and restoring a row's choices when it is selected. It writes the selected
// row's preset columns in the job list's view; the job list's naming reaches it through Links.
// UI thread only; the handlers run nested inside the lists' notifications.
#include <QObject>
#include <QString>

#include <array>
#include <functional>

#include "optionlists/OptionParameter.h"
#include "presets/CurrentSettings.h"
#include "presets/OutputNaming.h"
#include "presets/StartupTables.h"

class QWidget;

namespace engine {
class TFFLogger;
}  // namespace engine

namespace platform {
class JobListView;
class PictureListBox;
class TextListBox;
}  // namespace platform

namespace presets {

// What applyPreset applies the current preset for.
enum class PresetFor {
  AddedFile,    // the file in Video_AddFileName: forms its free output name, writes no row
  SelectedRow,  // a preset choice or a restore: writes columns 11 to 24 of the selected row
};

class PresetController : public QObject {
  Q_OBJECT
 public:
  struct Widgets {
    QWidget* window = nullptr;                       // the parent of the controller's message boxes
    platform::PictureListBox* categories = nullptr;  // bsSkinOfficeComboBox2
    platform::PictureListBox* presetList = nullptr;  // bsSkinOfficeComboBox1
    // The six parameter lists, by optionlists::IndexOf.
    std::array<platform::TextListBox*, optionlists::kParameterCount> parameterLists{};
    platform::JobListView* rows = nullptr;  // the job list whose selected row follows the lists
    // The job list's columns the presets read and write besides the parameters' own
    // (optionlists::RowColumn); the job list names them.
    struct Columns {
      int inputFile = -1;
      int outputName = -1;
      int presetKey = -1;
      int optionIndex = -1;
    } columns;
  };
  // What the controller needs of the job list, the preview and the options.
  struct Links {
    // The row's output path for `name`, made free against the other rows, the inputs and the folder.
    std::function<QString(int row, const QString& name, const QString& extension)> freeRowOutputPath;
    // The output names and inputs of every row.
    std::function<const TakenOutputNames&()> takenOutputNames;
    std::function<bool()> overwriteOutput;  // "直接覆盖输出文件"
    std::function<QString()> outputFolder;
    // The preset's entry into `settings` and into the row's settings columns (11 to 24).
    std::function<void(int row, CurrentSettings& settings, const OutputSettings& entry)> applyPresetToRow;
    // A settings column's text (a parameter's, optionlists::RowColumn) as the row write puts it.
    std::function<QString(const CurrentSettings& settings, int column)> settingsColumnText;
    // Shows `file` (the restored row's input) in the preview from its start, paused.
    std::function<void(const QString& file)> previewFile;
    // Whether the current preset offers a choice in list `p` (a sound-only preset's picture lists
    // offer none); the window enables the list only when nothing else locks it either.
    std::function<void(optionlists::OptionParameter p, bool offered)> offerParameterList;
  };

  // Loads the tables (a warning box over the window when they cannot be) and fills the categories.
  PresetController(const Widgets& widgets, engine::TFFLogger& logger, Links links);

  // The catalogue, output settings and option lists; empty when they could not be loaded.
  const StartupTables& tables() const { return tables_; }
  presets::CurrentSettings& currentSettings() { return settings_; }
  const presets::CurrentSettings& currentSettings() const { return settings_; }

  void fillPresetList();  // the preset list for the current category, its first entry chosen
  void presetChosen();    // a preset chosen: the lists refilled, the selected row follows
  void resetSettings();   // CurrentSettings back to its start
  void applyPreset(PresetFor purpose);
  // The job list's selection notification: restores the selected row's choices into the lists.
  void rowSelected(int row, bool selected);

  void fillParameterLists();  // the six lists for the current preset
  void listsToSettings();     // the six lists' texts into CurrentSettings
  void parameterListChanged(optionlists::OptionParameter p);
  platform::TextListBox* parameterList(optionlists::OptionParameter p) const;

  // The extension the chosen preset's title names ("" when none).
  QString chosenPresetExtension() const;
  // The two picture lists' positions and the six lists' positions as a new row stores them.
  QString rowPresetKey() const;
  QString optionIndexString() const;

 private:
  void loadTables();
  void fillCategoryList();
  // The PresetId of the two picture lists' positions; -1 when either has no valid position.
  int currentPresetId() const;
  void restoreSelectedRow();
  // The selected row's output name takes `extension` when its own differs; the name is then made
  // free against the other rows and the inputs.
  void giveSelectedRowExtension(const QString& extension);
  // Columns 16 to 21 and every pair of 视频选项 of the selected row, from the lists as they stand.
  void writeListsToSelectedRow();
  // The six parameters the current preset leaves to its disc standard: for a preset with a target
  // type, each list that shows its default; the row then keeps the entry's value.
  std::array<bool, optionlists::kParameterCount> parametersLeftToStandard() const;
  // The current preset's entry values into CurrentSettings for the parameters marked in `left`.
  void applyStandardValues(const std::array<bool, optionlists::kParameterCount>& left);

  Widgets w_;
  engine::TFFLogger& logger_;
  Links links_;
  StartupTables tables_;
  presets::CurrentSettings settings_;
  // True while a selected row is restored: the preset passes on the way leave its name alone.
  bool restoringRow_ = false;
};

}  // namespace presets
