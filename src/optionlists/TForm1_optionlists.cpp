// The six parameter lists in the main window: refilling them for the current preset, reading
// them into CurrentSettings and keeping the selected row in step with each change.
// UI thread only; the change handlers run nested inside the lists' selection calls.
#include <array>

#include "joblist/JobRow.h"
#include "joblist/RowSettingsColumns.h"
#include "optionlists/ParameterListFiller.h"
#include "optionlists/ParameterText.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/TForm1.h"

namespace shell {

using optionlists::IndexOf;
using optionlists::OptionParameter;

namespace {

// The window's six lists as the fill sees them.
class WindowParameterLists final : public optionlists::ParameterListControls {
 public:
  // Keeps only a reference to the form, so an instance must not outlive it. Button18Click creates
  // one on the stack for a single fill.
  explicit WindowParameterLists(const TForm1& form) : form_(form) {}

  void clearItems(OptionParameter p) override { form_.parameterList(p)->clearItems(); }
  void setListEnabled(OptionParameter p, bool enabled) override { form_.parameterList(p)->setEnabled(enabled); }
  void appendItems(OptionParameter p, const QStringList& items) override {
    platform::TextListBox* list = form_.parameterList(p);
    for (const QString& text : items) list->addItemText(text);
  }
  // This is the call that can raise the list's changed signal, which runs parameterListChanged
  // nested inside the fill.
  void selectItem(OptionParameter p, int position) override { form_.parameterList(p)->setItemIndex(position); }

 private:
  const TForm1& form_;
};

// What one list's text sets in CurrentSettings; a text that gives no value leaves the field.
void SetFieldFromListText(presets::CurrentSettings& s, OptionParameter p, const QString& text) {
  // Frame size, frame rate and sample rate are always overwritten, with "" for their keep,
  // no-video or automatic entries. The two bitrates and the aspect are written only when the text
  // gives a value, so an unreadable text keeps the previous setting.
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

// The row column of one parameter as the row write puts it (a bitrate as its decimal text).
QString ColumnText(const presets::CurrentSettings& s, OptionParameter p) {
  // All settings columns are built, and p's column is picked by its offset from
  // kFirstSettingsColumn. QList::value gives "" if that offset is out of range.
  return joblist::SettingsColumnTexts(s).value(optionlists::RowColumn(p) - joblist::kFirstSettingsColumn);
}

}  // namespace

// Only a preset whose output-settings entry has a non-empty target, and which also has an
// option-list entry, can set a flag. For any other preset all six flags stay false.
std::array<bool, optionlists::kParameterCount> TForm1::parametersLeftToStandard() const {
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

platform::TextListBox* TForm1::parameterList(OptionParameter p) const {
  switch (p) {
    case OptionParameter::FrameSize: return bsSkinComboBox1;
    case OptionParameter::VideoBitrate: return bsSkinComboBox2;
    case OptionParameter::FrameRate: return bsSkinComboBox9;
    case OptionParameter::AudioBitrate: return bsSkinComboBox3;
    case OptionParameter::SampleRate: return bsSkinComboBox10;
    case OptionParameter::AspectMode: return bsSkinComboBox4;
  }
  // Reached only for a value outside the enumeration.
  return nullptr;
}

void TForm1::connectParameterListHandlers() {
  // Each list's changed signal goes to its own handler, and each handler only names its parameter
  // for parameterListChanged.
  connect(bsSkinComboBox1, &platform::TextListBox::changed, this, [this] { bsSkinComboBox1Change(); });
  connect(bsSkinComboBox2, &platform::TextListBox::changed, this, [this] { bsSkinComboBox2Change(); });
  connect(bsSkinComboBox9, &platform::TextListBox::changed, this, [this] { bsSkinComboBox9Change(); });
  connect(bsSkinComboBox3, &platform::TextListBox::changed, this, [this] { bsSkinComboBox3Change(); });
  connect(bsSkinComboBox10, &platform::TextListBox::changed, this, [this] { bsSkinComboBox10Change(); });
  connect(bsSkinComboBox4, &platform::TextListBox::changed, this, [this] { bsSkinComboBox4Change(); });
}

void TForm1::Button18Click() {
  WindowParameterLists lists(*this);
  // A negative id means no preset. The fill then leaves all six lists empty and enabled.
  const int presetId = currentPresetId();
  optionlists::FillParameterLists(lists, tables_.optionLists,
                                  presetId < 0 ? std::nullopt : std::optional<int>(presetId));
}

void TForm1::Button13Click() {
  std::array<QString, optionlists::kParameterCount> texts;
  for (OptionParameter p : optionlists::kFillOrder) texts[IndexOf(p)] = parameterList(p)->shownText();
  const optionlists::ListValues v = optionlists::ValuesFromListTexts(texts);
  // The list texts are applied first. applyStandardValues then runs last, so the entry's values
  // win for every parameter still at its default.
  CurrentSettings.Video_FrameSize = v.frameSize;
  CurrentSettings.Video_FrameRate = v.frameRate;
  if (v.videoBitrate) CurrentSettings.Video_VideoBitrate = *v.videoBitrate;
  CurrentSettings.Video_AudioSampleRate = v.sampleRate;
  if (v.audioBitrate) CurrentSettings.Video_AudioBitrate = *v.audioBitrate;
  if (v.aspectRatio) CurrentSettings.Video_FrameAspectRatio = *v.aspectRatio;
  applyStandardValues(parametersLeftToStandard());
}

void TForm1::applyStandardValues(const std::array<bool, optionlists::kParameterCount>& left) {
  const presets::OutputSettings* entry = tables_.presets.outputSettings.find(currentPresetId());
  // Without an entry nothing changes, and parameters whose flag is false are never touched.
  if (!entry) return;
  for (OptionParameter p : optionlists::kFillOrder)
    if (left[IndexOf(p)]) SetFieldFromEntry(CurrentSettings, *entry, p);
}

void TForm1::parameterListChanged(OptionParameter p) {
  const int row = lvFiles->itemIndex();
  // With no selected row the handler returns before it changes CurrentSettings, so a list change
  // then updates no setting at all.
  if (row < 0) return;
  const platform::TextListBox* list = parameterList(p);
  // The position pair is written first, from the list's item index. A list with no selection (-1)
  // is stored as "99".
  lvFiles->setCell(row, joblist::kColOptionIndex,
                   optionlists::WithPair(lvFiles->cell(row, joblist::kColOptionIndex), p, list->itemIndex()));
  const QString text = list->shownText();
  std::array<bool, optionlists::kParameterCount> left = parametersLeftToStandard();
  if (left[IndexOf(p)]) {
    // Back at a disc preset's default: the standard decides again.
    left.fill(false);
    left[IndexOf(p)] = true;
    applyStandardValues(left);
    // The column is rendered from CurrentSettings, so it shows the standard's value rather than
    // the list's default text.
    lvFiles->setCell(row, optionlists::RowColumn(p), ColumnText(CurrentSettings, p));
  } else {
    SetFieldFromListText(CurrentSettings, p, text);
    // When the text gives no value, the setting stays (for bitrates and aspect) and so does the
    // column.
    if (const auto column = optionlists::ColumnTextFromListText(p, text))
      lvFiles->setCell(row, optionlists::RowColumn(p), *column);
  }
  // Focus returns to the job list after every change that reaches this point.
  lvFiles->setFocus();
}

void TForm1::bsSkinComboBox1Change() { parameterListChanged(OptionParameter::FrameSize); }
void TForm1::bsSkinComboBox2Change() { parameterListChanged(OptionParameter::VideoBitrate); }
void TForm1::bsSkinComboBox9Change() { parameterListChanged(OptionParameter::FrameRate); }
void TForm1::bsSkinComboBox3Change() { parameterListChanged(OptionParameter::AudioBitrate); }
void TForm1::bsSkinComboBox10Change() { parameterListChanged(OptionParameter::SampleRate); }
void TForm1::bsSkinComboBox4Change() { parameterListChanged(OptionParameter::AspectMode); }

void TForm1::writeListsToSelectedRow() {
  const int row = lvFiles->itemIndex();
  if (row < 0) return;
  std::array<QString, optionlists::kParameterCount> texts, current;
  optionlists::OptionPositions positions{};
  for (OptionParameter p : optionlists::kFillOrder) {
    const platform::TextListBox* list = parameterList(p);
    texts[IndexOf(p)] = list->shownText();
    positions[IndexOf(p)] = list->itemIndex();
    // These current column texts are kept wherever a list text gives no value.
    current[IndexOf(p)] = lvFiles->cell(row, optionlists::RowColumn(p));
  }
  const optionlists::RowParameterCells cells = optionlists::CellsFromLists(texts, positions, current);
  lvFiles->setCell(row, joblist::kColOptionIndex, cells.optionIndexString);
  // A disc preset's list at its default leaves the entry's value, which the standard decides.
  const std::array<bool, optionlists::kParameterCount> left = parametersLeftToStandard();
  // When there is no entry every flag is false, so this default-constructed standard is never
  // read.
  presets::CurrentSettings standard;
  if (const presets::OutputSettings* entry = tables_.presets.outputSettings.find(currentPresetId()))
    standard.ApplyEntry(*entry);
  // Each flagged parameter gets the standard's value in its column, and every other parameter gets
  // the value read from its list text.
  for (OptionParameter p : optionlists::kFillOrder)
    lvFiles->setCell(row, optionlists::RowColumn(p),
                     left[IndexOf(p)] ? ColumnText(standard, p) : cells.columns[IndexOf(p)]);
}

}  // namespace shell
