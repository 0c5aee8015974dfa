#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "optionlists/OptionListTable.h"
#include "presets/PresetTables.h"

namespace presets {

// Every table the main window works from: the catalogue, the output settings and the option
// lists. Loaded once on the UI thread at start-up, read-only afterwards.
struct StartupTables {
  PresetTables presets;
  optionlists::OptionListTable optionLists;
};

// Empty when the option-list table holds exactly the catalogue's PresetIds, else the first fault.
QString CheckOptionListKeys(const PresetCatalogue& catalogue, const optionlists::OptionListTable& optionLists);

// Loads and checks the three compiled-in tables together. On failure returns nothing and puts
// the reason in *error: a table that does not fit the others would fill the lists wrongly.
std::optional<StartupTables> LoadStartupTables(QString* error);

// What the main window loads its tables with: LoadStartupTables unless a test installed
// another loader (to show how the window copes with tables that fail). UI thread only.
using StartupTablesLoader = std::function<std::optional<StartupTables>(QString* error)>;
// Installs `loader`; an empty function restores LoadStartupTables.
void SetStartupTablesLoader(StartupTablesLoader loader);
std::optional<StartupTables> LoadStartupTablesInEffect(QString* error);

}  // namespace presets
