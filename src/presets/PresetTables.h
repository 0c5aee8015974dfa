#pragma once

#include <QString>

#include <optional>

#include "presets/OutputSettingsTable.h"
#include "presets/PresetCatalogue.h"

namespace presets {

// The catalogue and the output settings table, loaded together and checked against each other.
struct PresetTables {
  PresetCatalogue catalogue;
  OutputSettingsTable outputSettings;
};

// Empty when the two tables fit together: every PresetId of the catalogue has an entry and every
// entry a preset, and each entry's name extension is the one its title shows. Else the first fault.
QString CheckPresetTables(const PresetCatalogue& catalogue, const OutputSettingsTable& table);

// Loads both tables compiled into the program and checks them. A broken table is a fault of the
// build: on failure returns nothing and puts the reason in *error.
std::optional<PresetTables> LoadPresetTables(QString* error);

}  // namespace presets
