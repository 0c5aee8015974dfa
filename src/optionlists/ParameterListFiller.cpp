#include "optionlists/ParameterListFiller.h"

namespace optionlists {

bool FillParameterLists(ParameterListControls& lists, const OptionListTable& table, std::optional<int> presetId) {
  for (OptionParameter p : kOptionIndexOrder) lists.clearItems(p);
  // Enabled whatever state a run left them in; only an audio-only preset disables again.
  for (OptionParameter p : kOptionIndexOrder) lists.setListEnabled(p, true);
  if (!presetId) return false;
  const auto entry = table.entry(*presetId);
  if (!entry) return false;

  // Each list is filled and selected before the next one is touched: its change handler
  // runs while the later lists are still empty.
  for (OptionParameter p : kFillOrder) {
    const ParameterChoice& choice = entry->choice(p);
    lists.appendItems(p, choice.items);
    lists.selectItem(p, choice.defaultPosition);
  }
  if (entry->audioOnly)
    for (OptionParameter p : kAudioOnlyDisabledOrder) lists.setListEnabled(p, false);
  return true;
}

OptionPositions RestorePositions(const OptionListEntry& entry, const OptionPositions& stored) {
  OptionPositions positions{};
  for (std::size_t i = 0; i < kParameterCount; ++i) positions[i] = entry.choices[i].restorePosition(stored[i]);
  return positions;
}

RowParameterCells CellsFromLists(const std::array<QString, kParameterCount>& shownTexts,
                                 const OptionPositions& positions,
                                 const std::array<QString, kParameterCount>& currentColumns) {
  RowParameterCells cells;
  cells.optionIndexString = EncodeOptionIndexString(positions);
  for (OptionParameter p : kFillOrder) {
    const std::size_t i = IndexOf(p);
    cells.columns[i] = ColumnTextFromListText(p, shownTexts[i]).value_or(currentColumns[i]);
  }
  return cells;
}

}  // namespace optionlists
