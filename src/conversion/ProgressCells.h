#pragma once
// The texts a progress notification writes into its task's row (columns 4 to 7).
// Plain function; any thread.
#include <QString>

#include "engine/conversion/EngineOptions.h"

namespace conversion {

struct ProgressCells {
  QString progress;       // "37%", or "N/A" when the input's length is unknown
  QString fps;            // empty: the cell keeps its text
  QString currentTime;    // "hh:mm:ss" of the media time converted
  QString convertedSize;  // "1.5MB"
};

ProgressCells ProgressCellsOf(const engine::TProgressInfo& info);

}  // namespace conversion
