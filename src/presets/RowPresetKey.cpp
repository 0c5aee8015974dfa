#include "presets/RowPresetKey.h"

namespace presets {

QString RowPresetKey(const ListPositions& positions) {
  return QString::number((positions.category + 1) * 100 + positions.preset);
}

std::optional<ListPositions> DecodeRowPresetKey(const QString& key) {
  // Nine digits keep the value well inside an int.
  if (key.isEmpty() || key.size() > 9) return std::nullopt;
  int value = 0;
  for (QChar c : key) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
  }
  return ListPositions{value / 100 - 1, value % 100};
}

}  // namespace presets
