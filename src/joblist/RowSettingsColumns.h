#pragma once
// A file's output settings in its row: columns 11 to 24 hold them as text. Plain functions;
// UI thread (the rows and the settings belong to the main window).
#include <QStringList>

#include "joblist/JobRow.h"
#include "presets/CurrentSettings.h"
#include "presets/OutputSettingsTable.h"

namespace joblist {

// Button5Click for a preset chosen or restored for the selected row: the preset's entry,
// written into the row's columns 11 to 24. The row's output name is the caller's to change.
void ApplyPresetToRow(presets::CurrentSettings& settings, const presets::OutputSettings& entry, JobRow& row);

// The texts of columns 11 to 24, in column order, as the row write puts them.
QStringList SettingsColumnTexts(const presets::CurrentSettings& settings);

// Writes columns 11 to 24 of a row from the settings; every other cell stays as it was.
void WriteSettingsColumns(const presets::CurrentSettings& settings, JobRow& row);

}  // namespace joblist
