#pragma once
// A job-list row's settings columns (11 to 24) as the engine's output options of its task.
// Plain function; UI thread (the rows belong to the main window).
#include <QStringList>

#include "engine/conversion/EngineOptions.h"

namespace conversion {

// Fills `out`, which the caller has reset to the engine's defaults, from `cells` (a whole row,
// 25 texts). A column that holds its "not set" text ("", "AUTO", an audio bitrate of -1000 or
// -2000) leaves the default; a number column whose text is not plain decimal leaves it too.
// "libx264" chooses the encoder preset "libx264-default" and never takes the row's tag.
void RowCellsToOutputOptions(const QStringList& cells, engine::TOutputOptions& out);

}  // namespace conversion
