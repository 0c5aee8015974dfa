// The six parameter lists: refilling them for the current preset, reading them into
// CurrentSettings and keeping the selected row in step with each change. The change handlers run
// nested inside the lists' selection calls.
#include "presets/PresetController.h"

#include <array>

#include "optionlists/ParameterListFiller.h"
#include "optionlists/ParameterText.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"

namespace presets {

using optionlists::IndexOf;
using optionlists::OptionParameter;

namespace {

// The window's six lists as the fill sees them. Whether a list is enabled is the window's to
// decide: the fill only says whether the preset offers a choice in it.
class WindowParameterLists final : public optionlists::ParameterListControls {
 public:
  WindowParameterLists(const PresetController& form, const std::function<void(OptionParameter, bool)>& offer)
      : form_(form), offer_(offer) {}

  void clearItems(OptionParameter p) override { form_.parameterList(p)->clearItems(); }
  void setListEnabled(OptionParameter p, bool enabled) override { offer_(p, enabled); }
  void appendItems(OptionParameter p, const QStringList& items) override {
    platform::TextListBox* list = form_.parameterList(p);
    for (const QString& text : items) list->addItemText(text);
  }
  void selectItem(OptionParameter p, int position) override { form_.parameterList(p)->setItemIndex(position); }

 private:
  const PresetController& form_;
  const std::function<void(OptionParameter, bool)>& offer_;
};

// What one list's text sets in CurrentSettings; a text that gives no value leaves the field.
void SetFieldFromListText(presets::CurrentSettings& s, OptionParameter p, const QString& text) {
  switch (p) {
    case OptionParameter::FrameSize:
      s.Video_FrameSize = optionlists::FrameSizeFromText(text);
      return;
    case OptionParameter::VideoBitrate:
      if (const auto v = optionlists::VideoBitrateFromText(text)) s.Video_VideoBitrate = *v;
      return;
    case OptionParameter::FrameRate:
      s.Video_FrameRate = optionlists::FrameRateFromText(text);
      return;
    case OptionParameter::AudioBitrate:
      if (const auto v = optionlists::AudioBitrateFromText(text)) s.Video_AudioBitrate = *v;
      return;
    case OptionParameter::SampleRate:
      s.Video_AudioSampleRate = optionlists::SampleRateFromChangedText(text);
      return;
    case OptionParameter::AspectMode:
      if (const auto v = optionlists::AspectRatioFromText(text)) s.Video_FrameAspectRatio = *v;
      return;
  }
}

// A disc preset's own value of one parameter: the entry leaves it to the disc standard.
void SetFieldFromEntry(presets::CurrentSettings& s, const presets::OutputSettings& entry, OptionParameter p) {
  switch (p) {
    case OptionParameter::FrameSize:
      s.Video_FrameSize = entry.size;
      return;
    case OptionParameter::VideoBitrate:
      s.Video_VideoBitrate = entry.vbit;
      return;
    case OptionParameter::FrameRate:
      s.Video_FrameRate = entry.rate;
      return;
    case OptionParameter::AudioBitrate:
      s.Video_AudioBitrate = entry.abit;
      return;
    case OptionParameter::SampleRate:
      s.Video_AudioSampleRate = entry.sr;
      return;
    case OptionParameter::AspectMode:
      s.Video_FrameAspectRatio = entry.aspect;
      return;
  }
}

}  // namespace

std::array<bool, optionlists::kParameterCount> PresetController::parametersLeftToStandard() const {
  std::array<bool, optionlists::kParameterCount> left{};
  const int presetId = currentPresetId();
  const presets::OutputSettings* entry = tables_.presets.outputSettings.find(presetId);
  if (!entry || entry->target.isEmpty()) return left;
  const auto lists = tables_.optionLists.entry(presetId);
  if (!lists) return left;
  // The lists' defaults of a disc preset are not the standard's values (VCD has one fixed video
  // bitrate, for one); only an item the user picked is the user's value.
  for (OptionParameter p : optionlists::kFillOrder)
    left[IndexOf(p)] = parameterList(p)->shownText() == lists->choice(p).defaultText();
  return left;
}

platform::TextListBox* PresetController::parameterList(OptionParameter p) const {
  return w_.parameterLists[IndexOf(p)];
}

QString PresetController::optionIndexString() const {
  optionlists::OptionPositions positions{};
  for (OptionParameter p : optionlists::kOptionIndexOrder) positions[IndexOf(p)] = parameterList(p)->itemIndex();
  return optionlists::EncodeOptionIndexString(positions);
}

void PresetController::fillParameterLists() {
  WindowParameterLists lists(*this, links_.offerParameterList);
  const int presetId = currentPresetId();
  optionlists::FillParameterLists(lists, tables_.optionLists,
                                  presetId < 0 ? std::nullopt : std::optional<int>(presetId));
}

void PresetController::listsToSettings() {
  std::array<QString, optionlists::kParameterCount> texts;
  for (OptionParameter p : optionlists::kFillOrder) texts[IndexOf(p)] = parameterList(p)->shownText();
  const optionlists::ListValues v = optionlists::ValuesFromListTexts(texts);
  settings_.Video_FrameSize = v.frameSize;
  settings_.Video_FrameRate = v.frameRate;
  if (v.videoBitrate) settings_.Video_VideoBitrate = *v.videoBitrate;
  settings_.Video_AudioSampleRate = v.sampleRate;
  if (v.audioBitrate) settings_.Video_AudioBitrate = *v.audioBitrate;
  if (v.aspectRatio) settings_.Video_FrameAspectRatio = *v.aspectRatio;
  applyStandardValues(parametersLeftToStandard());
}

void PresetController::applyStandardValues(const std::array<bool, optionlists::kParameterCount>& left) {
  const presets::OutputSettings* entry = tables_.presets.outputSettings.find(currentPresetId());
  if (!entry) return;
  for (OptionParameter p : optionlists::kFillOrder)
    if (left[IndexOf(p)]) SetFieldFromEntry(settings_, *entry, p);
}

void PresetController::parameterListChanged(OptionParameter p) {
  const int row = w_.rows->itemIndex();
  if (row < 0) return;
  const platform::TextListBox* list = parameterList(p);
  w_.rows->setCell(row, w_.columns.optionIndex,
                   optionlists::WithPair(w_.rows->cell(row, w_.columns.optionIndex), p, list->itemIndex()));
  const QString text = list->shownText();
  std::array<bool, optionlists::kParameterCount> left = parametersLeftToStandard();
  if (left[IndexOf(p)]) {
    // Back at a disc preset's default: the standard decides again.
    left.fill(false);
    left[IndexOf(p)] = true;
    applyStandardValues(left);
    const int column = optionlists::RowColumn(p);
    w_.rows->setCell(row, column, links_.settingsColumnText(settings_, column));
  } else {
    SetFieldFromListText(settings_, p, text);
    if (const auto column = optionlists::ColumnTextFromListText(p, text))
      w_.rows->setCell(row, optionlists::RowColumn(p), *column);
  }
  w_.rows->setFocus();
}

void PresetController::writeListsToSelectedRow() {
  const int row = w_.rows->itemIndex();
  if (row < 0) return;
  std::array<QString, optionlists::kParameterCount> texts, current;
  optionlists::OptionPositions positions{};
  for (OptionParameter p : optionlists::kFillOrder) {
    const platform::TextListBox* list = parameterList(p);
    texts[IndexOf(p)] = list->shownText();
    positions[IndexOf(p)] = list->itemIndex();
    current[IndexOf(p)] = w_.rows->cell(row, optionlists::RowColumn(p));
  }
  const optionlists::RowParameterCells cells = optionlists::CellsFromLists(texts, positions, current);
  w_.rows->setCell(row, w_.columns.optionIndex, cells.optionIndexString);
  // A disc preset's list at its default leaves the entry's value, which the standard decides.
  const std::array<bool, optionlists::kParameterCount> left = parametersLeftToStandard();
  presets::CurrentSettings standard;
  if (const presets::OutputSettings* entry = tables_.presets.outputSettings.find(currentPresetId()))
    standard.ApplyEntry(*entry);
  for (OptionParameter p : optionlists::kFillOrder) {
    const int column = optionlists::RowColumn(p);
    w_.rows->setCell(row, column,
                     left[IndexOf(p)] ? links_.settingsColumnText(standard, column) : cells.columns[IndexOf(p)]);
  }
}

}  // namespace presets
