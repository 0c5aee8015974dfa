// The job list's handlers, and the wiring of its controller.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include "joblist/FocusLossFilter.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {

// The controller gets its widgets and a set of callbacks into the window, and reaches the preview,
// the run, the options dialog and the control locks only through these links. FFVCL, FFLogger and
// presets_ are dereferenced here, so they must exist first. preview_ and run_ are read only when a
// link is called, so they can be made after this.
void TForm1::createJobList() {
  joblist::JobListController::Widgets widgets;
  widgets.window = this;
  widgets.list = lvFiles;
  widgets.renameEditor = edt;
  widgets.emptyPicture = bsSkinPanel5;
  widgets.previewSlider = bsSkinSlider1;
  joblist::JobListController::Links links;
  links.closing = [this] { return closing_; };
  // With no options dialog attached, existing outputs are never overwritten.
  links.overwriteOutput = [this] { return Form5 && Form5->overwriteOutput(); };
  // Read at each call, so a folder chosen after creation is the one used.
  links.outputFolder = [this] { return Video_OutPut_Folder_Edit->text(); };
  links.setPreviewFile = [this](const QString& file) { preview_->setFileName(file); };
  links.stopPreview = [this] { preview_->stop(); };
  links.rowsExchanged = [this](int a, int b) { run_->rowsExchanged(a, b); };
  // The add sets only the Adding reason, so locks held for the run, the preset or an empty list
  // stay in force while it runs and after it ends.
  links.lockForAdd = [this](bool locked) { lockControls(LockReason::Adding, locked); };
  jobList_ = std::make_unique<joblist::JobListController>(widgets, *FFVCL, *FFLogger, *presets_, std::move(links));

  // A button and its menu entry share one handler.
  connect(N2, &QAction::triggered, this, &TForm1::btnAddClick);
  // The toolbar's add menu reaches the same handlers as the file menu. N21 and N3331 both end in
  // Button12Click.
  connect(N1111, &QAction::triggered, this, &TForm1::btnAddClick);
  connect(N3, &QAction::triggered, this, &TForm1::N2222Click);
  connect(N2222, &QAction::triggered, this, &TForm1::N2222Click);
  connect(N21, &QAction::triggered, this, &TForm1::N21Click);
  connect(N3331, &QAction::triggered, this, &TForm1::N3331Click);
  connect(bsSkinButton7, &QPushButton::clicked, this, &TForm1::bsSkinButton7Click);
  connect(N9, &QAction::triggered, this, &TForm1::bsSkinButton7Click);
  connect(bsSkinButton8, &QPushButton::clicked, this, &TForm1::bsSkinButton8Click);
  connect(N10, &QAction::triggered, this, &TForm1::bsSkinButton8Click);
  connect(bsSkinButton3, &QPushButton::clicked, this, &TForm1::bsSkinButton3Click);
  connect(N6, &QAction::triggered, this, &TForm1::bsSkinButton3Click);
  connect(bsSkinButton4, &QPushButton::clicked, this, &TForm1::bsSkinButton4Click);
  connect(N7, &QAction::triggered, this, &TForm1::bsSkinButton4Click);
  connect(bsSkinButton21, &QPushButton::clicked, this, &TForm1::bsSkinButton21Click);
  // The rename button and its menu entry both go straight to renameSelectedRow. A double-click
  // goes through openRenameEditor instead.
  connect(N26, &QAction::triggered, this, &TForm1::N26Click);
  connect(lvFiles, &platform::JobListView::doubleClicked, this, &TForm1::lvFilesDblClick);
  // The editor commits when it loses the focus; Enter and Escape do nothing of their own.
  renameFocusWatch_ = new joblist::FocusLossFilter(edt, [this] { edtExit(); });
}

void TForm1::btnAddClick() { jobList_->addOneFile(); }
void TForm1::Button8Click() { jobList_->addSeveralFiles(); }
void TForm1::Button12Click() { jobList_->addFolder(); }
// The menu routes fold into the button handlers, so each kind of add has a single entry into the
// controller.
void TForm1::N21Click() { Button12Click(); }
void TForm1::N2222Click() { Button8Click(); }
void TForm1::N3331Click() { Button12Click(); }
void TForm1::Button21Click() { jobList_->resetOpenDialogFilters(); }
// FormCreate calls this first at start-up, before the open dialogs' filters, the saved skin and
// the preset list are set up.
void TForm1::Button15Click() { jobList_->clearSlots(); }
void TForm1::btnRemoveClick() { jobList_->removeSelectedRow(); }
void TForm1::bsSkinButton7Click() { btnRemoveClick(); }
void TForm1::btnClearClick() { jobList_->clearRows(); }
void TForm1::bsSkinButton8Click() { btnClearClick(); }
void TForm1::bsSkinButton3Click() { jobList_->moveSelectedRowUp(); }
void TForm1::bsSkinButton4Click() { jobList_->moveSelectedRowDown(); }
void TForm1::bsSkinButton21Click() { jobList_->renameSelectedRow(); }
void TForm1::N26Click() { jobList_->renameSelectedRow(); }
void TForm1::lvFilesDblClick() { jobList_->openRenameEditor(); }
// Reached through the focus-loss filter made in createJobList, so a rename is committed whenever
// the editor loses the focus.
void TForm1::edtExit() { jobList_->commitRename(); }

}  // namespace shell
