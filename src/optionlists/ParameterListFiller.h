#pragma once
// Refilling the six parameter lists for the current preset (what Button18Click does), written
// against the few list operations it needs so that the window only adapts its widgets.
//
// UI thread only: the lists' change handlers run nested inside the calls made here.
#include <optional>

#include <QString>
#include <QStringList>

#include "optionlists/OptionListTable.h"
#include "optionlists/OptionParameter.h"

namespace optionlists {

// The six parameter lists as the fill sees them.
class ParameterListControls {
 public:
  virtual ~ParameterListControls() = default;
  // Removes every item; the shown text stays and no change notification is raised.
  virtual void clearItems(OptionParameter p) = 0;
  virtual void setListEnabled(OptionParameter p, bool enabled) = 0;
  // Appends the texts in their order.
  virtual void appendItems(OptionParameter p, const QStringList& items) = 0;
  // Selects the item at `position`. The list raises its change notification, before
  // returning, exactly when the shown text changes.
  virtual void selectItem(OptionParameter p, int position) = 0;
};

// Empties and enables all six lists, then, when `presetId` has an entry, fills each list with
// the preset's items in fill order and selects its default, and disables the four picture
// lists of an audio-only preset. Without a preset id (no category or preset chosen) or without
// an entry the lists stay empty and enabled. Returns whether an entry was applied.
bool FillParameterLists(ParameterListControls& lists, const OptionListTable& table, std::optional<int> presetId);

// The positions to select when a row's stored positions are restored into the lists of
// `entry`: each stored position that lies inside its list, otherwise that list's default.
OptionPositions RestorePositions(const OptionListEntry& entry, const OptionPositions& stored);

// What a row keeps of the six lists, written from the lists as they stand once a preset
// choice or a restore is done, so that the row converts with what the lists show.
struct RowParameterCells {
  QString optionIndexString;                     // column 视频选项
  std::array<QString, kParameterCount> columns;  // columns 16 to 21, by IndexOf(OptionParameter)
};
// `shownTexts` and `positions` describe the lists, `currentColumns` the row's columns 16 to 21
// (by IndexOf), kept where a text gives no value.
RowParameterCells CellsFromLists(const std::array<QString, kParameterCount>& shownTexts,
                                 const OptionPositions& positions,
                                 const std::array<QString, kParameterCount>& currentColumns);

}  // namespace optionlists
