// The preset catalogue's and the parameter lists' handlers, and the wiring of their controller.
#include <QLineEdit>

#include "joblist/JobRow.h"
#include "joblist/RowSettingsColumns.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "platform/TextListBox.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {

// Builds the preset controller and routes the preset and parameter-list events on this window to
// it. createPresets fills a Widgets record with the category list, the preset list, one parameter
// list per OptionParameter slot, the job list and four job-list columns. It then fills a Links
// record of callbacks through which the controller reaches the job list, the options dialog, the
// folder edit and the preview. Once the controller exists, each list's changed signal and the job
// list's selection signal are connected to one-line handlers that forward to presets_. Those
// handlers dereference presets_, so none may run before createPresets has.
void TForm1::createPresets() {
  presets::PresetController::Widgets widgets;
  widgets.window = this;
  widgets.categories = bsSkinOfficeComboBox2;
  widgets.presetList = bsSkinOfficeComboBox1;
  using optionlists::IndexOf;
  using optionlists::OptionParameter;
  // Each list goes in the slot IndexOf gives its OptionParameter, so the controller finds a list
  // by parameter rather than by widget; the six change handlers below name the same parameters.
  widgets.parameterLists[IndexOf(OptionParameter::FrameSize)] = bsSkinComboBox1;
  widgets.parameterLists[IndexOf(OptionParameter::VideoBitrate)] = bsSkinComboBox2;
  widgets.parameterLists[IndexOf(OptionParameter::FrameRate)] = bsSkinComboBox9;
  widgets.parameterLists[IndexOf(OptionParameter::AudioBitrate)] = bsSkinComboBox3;
  widgets.parameterLists[IndexOf(OptionParameter::SampleRate)] = bsSkinComboBox10;
  widgets.parameterLists[IndexOf(OptionParameter::AspectMode)] = bsSkinComboBox4;
  widgets.rows = lvFiles;
  // The columns are passed in the order input file, output name, preset key, option index.
  widgets.columns = {joblist::kColInputFile, joblist::kColOutputName, joblist::kColPresetKey, joblist::kColOptionIndex};
  presets::PresetController::Links links;
  // Row naming goes through jobList_, which must exist by the time the controller calls this link.
  links.freeRowOutputPath = [this](int row, const QString& name, const QString& extension) {
    return jobList_->freeRowOutputPath(row, name, extension);
  };
  links.takenOutputNames = [this]() -> const presets::TakenOutputNames& { return jobList_->takenOutputNames(); };
  // With no options dialog the answer is false, so outputs are not overwritten.
  links.overwriteOutput = [this] { return Form5 && Form5->overwriteOutput(); };
  // The folder is read from the edit's text at each call, so a folder set later is seen without
  // rewiring.
  links.outputFolder = [this] { return Video_OutPut_Folder_Edit->text(); };
  links.applyPresetToRow = [this](int row, presets::CurrentSettings& settings, const presets::OutputSettings& entry) {
    jobList_->applyPresetToRow(row, settings, entry);
  };
  // SettingsColumnTexts starts at the first settings column, so the column is shifted down: column
  // kFirstSettingsColumn + 2 yields the third text, and value() gives a default value instead of
  // failing for a column outside the list.
  links.settingsColumnText = [](const presets::CurrentSettings& settings, int column) {
    return joblist::SettingsColumnTexts(settings).value(column - joblist::kFirstSettingsColumn);
  };
  // The slider is rewound to zero before the new file is set and opened in the preview.
  links.previewFile = [this](const QString& file) {
    bsSkinSlider1->setValue(0);
    preview_->setFileName(file);
    preview_->openFile();
  };
  // A parameter the preset does not offer locks its list for the NotOffered reason; an offered one
  // passes false and releases that lock.
  links.offerParameterList = [this](optionlists::OptionParameter p, bool offered) {
    lockControl(ParameterListControl(p), LockReason::NotOffered, !offered);
  };
  // FFLogger is dereferenced here, so it must be set before createPresets runs.
  presets_ = std::make_unique<presets::PresetController>(widgets, *FFLogger, std::move(links));

  connect(bsSkinOfficeComboBox2, &platform::PictureListBox::changed, this, &TForm1::bsSkinOfficeComboBox2Change);
  connect(bsSkinOfficeComboBox1, &platform::PictureListBox::changed, this, &TForm1::bsSkinOfficeComboBox1Change);
  connect(lvFiles, &platform::JobListView::itemSelected, this, &TForm1::lvFilesSelectItem);
  connect(bsSkinComboBox1, &platform::TextListBox::changed, this, &TForm1::bsSkinComboBox1Change);
  connect(bsSkinComboBox2, &platform::TextListBox::changed, this, &TForm1::bsSkinComboBox2Change);
  connect(bsSkinComboBox9, &platform::TextListBox::changed, this, &TForm1::bsSkinComboBox9Change);
  connect(bsSkinComboBox3, &platform::TextListBox::changed, this, &TForm1::bsSkinComboBox3Change);
  connect(bsSkinComboBox10, &platform::TextListBox::changed, this, &TForm1::bsSkinComboBox10Change);
  connect(bsSkinComboBox4, &platform::TextListBox::changed, this, &TForm1::bsSkinComboBox4Change);
}

// Pressing Button2 and changing the category both refill the preset list.
void TForm1::Button2Click() { presets_->fillPresetList(); }
void TForm1::bsSkinOfficeComboBox2Change() { presets_->fillPresetList(); }
void TForm1::bsSkinOfficeComboBox1Change() { presets_->presetChosen(); }
void TForm1::Button6Click() { presets_->resetSettings(); }
void TForm1::Button5Click(PresetFor purpose) { presets_->applyPreset(purpose); }
// row and selected come straight from JobListView::itemSelected.
void TForm1::lvFilesSelectItem(int row, bool selected) { presets_->rowSelected(row, selected); }

void TForm1::Button18Click() { presets_->fillParameterLists(); }
void TForm1::Button13Click() { presets_->listsToSettings(); }
void TForm1::bsSkinComboBox1Change() { presets_->parameterListChanged(optionlists::OptionParameter::FrameSize); }
void TForm1::bsSkinComboBox2Change() { presets_->parameterListChanged(optionlists::OptionParameter::VideoBitrate); }
void TForm1::bsSkinComboBox9Change() { presets_->parameterListChanged(optionlists::OptionParameter::FrameRate); }
void TForm1::bsSkinComboBox3Change() { presets_->parameterListChanged(optionlists::OptionParameter::AudioBitrate); }
void TForm1::bsSkinComboBox10Change() { presets_->parameterListChanged(optionlists::OptionParameter::SampleRate); }
void TForm1::bsSkinComboBox4Change() { presets_->parameterListChanged(optionlists::OptionParameter::AspectMode); }

}  // namespace shell
