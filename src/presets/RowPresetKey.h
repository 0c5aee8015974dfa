#pragma once

#include <QString>

#include <optional>

namespace presets {

// Where a row's preset sits in the two picture lists: positions, not codes or PresetIds.
struct ListPositions {
  int category = 0;
  int preset = 0;
  bool operator==(const ListPositions&) const = default;
};

// Column 视频类别 of a row: (category position + 1) * 100 + preset position, in decimal.
QString RowPresetKey(const ListPositions& positions);

// The positions a 视频类别 text names; nothing when it is not a plain decimal number
// (digits only, no sign, no blanks). Range checks against the lists are the caller's.
std::optional<ListPositions> DecodeRowPresetKey(const QString& key);

}  // namespace presets
