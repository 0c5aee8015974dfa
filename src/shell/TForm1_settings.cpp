// The settings and skins: the window's handlers call into its SettingsController.
#include <QFileInfo>

#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "presets/OutputNaming.h"
#include "shell/SettingsController.h"
#include "shell/TForm1.h"

namespace shell {

// Creates the SettingsController and forwards the skin and output-folder handlers to it.
// makeSettings gives it a link to free the job list's row output names, and attachSettingsWidgets
// later hands over the folder edit and job list. attachSettingsWidgets uses settings_, so it must
// follow the assignment of makeSettings' result.
std::unique_ptr<SettingsController> TForm1::makeSettings() {
  SettingsController::Links links;
  links.freeRowOutputNames = [this] { jobList_->freeRowOutputNames(); };
  return std::make_unique<SettingsController>(this, std::move(links));
}

void TForm1::attachSettingsWidgets() { settings_->attachWidgets({Video_OutPut_Folder_Edit, lvFiles}); }

void TForm1::Button3Click() { settings_->readSkin(); }

bool TForm1::Button4Click() { return settings_->writeSkin(); }

void TForm1::N23Click() { settings_->chooseSkin(); }

void TForm1::Button17Click() { settings_->readOutputFolder(); }

// The controller's write result is returned, so callers can tell a failed save.
bool TForm1::Button16Click() { return settings_->writeOutputFolder(); }

void TForm1::bsSkinButton5Click() { settings_->chooseOutputFolder(); }

void TForm1::bsSkinButton6Click() { settings_->openOutputFolderFromSettings(); }

void TForm1::Button20Click() { settings_->openOutputFolder(); }

}  // namespace shell
