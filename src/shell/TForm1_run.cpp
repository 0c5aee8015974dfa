// The conversion run's handlers, each a call into the run's controller, and the controller's
// wiring to the window's widgets, the options dialog and the other subsystems. UI thread only.
#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include "conversion/RunController.h"
#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/AppTitle.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"

namespace shell {

// Builds the conversion run controller and routes the run's buttons, menu entries and engine
// events to it. createRunController gives the controller its widgets, with stop, pause and resume
// each given as a toolbar button and menu action, plus callbacks into the job list, the control
// locks, the preview, the settings and the options dialog. It then wires each button and action to
// a handler and sets FFVCL's progress, termination and preview events to FFVCL methods that
// forward to run_. Most handlers dereference run_, so createRunController must run first.
void TForm1::createRunController() {
  conversion::RunController::Widgets widgets;
  widgets.dialogParent = this;
  widgets.dialogTitle = kAppTitle;
  widgets.jobList = lvFiles;
  // Each run control is a pair: toolbar button first, menu action second.
  widgets.stop = {bsSkinButton10, N13};
  widgets.pause = {bsSkinButton11, N16};
  widgets.resume = {bsSkinButton12, N17};
  widgets.previewPanel = Panel6;

  conversion::RunController::Links links;
  links.rowTag = [this](int row) { return jobList_->rowTag(row); };
  links.setRowRecords = [this](int row, const joblist::JobSlot& records) { jobList_->setRowRecords(row, records); };
  links.clearStatusCells = [this](int row) { jobList_->clearStatusCells(row); };
  links.lockForRun = [this](bool locked) { lockControls(LockReason::RunWorking, locked); };
  // true runs Button22Click and false Button23Click, which lock and unlock for the RunSettings
  // reason.
  links.lockSettings = [this](bool locked) { locked ? Button22Click() : Button23Click(); };
  // This link only ever locks; releasing the AfterRun lock does not go through it.
  links.holdRemoveAndRename = [this] { lockControls(LockReason::AfterRun, true); };
  links.logWarning = [this](const QString& message) { jobList_->log(kLogWarning, message); };
  links.stopPreview = [this] { preview_->stop(); };
  links.showPreviewPicture = [this] { preview_->pictureChanged(); };
  // The folder and its opening come from settings_, not from the edit text that the presets' link
  // reads.
  links.outputFolder = [this] { return settings_->outputFolder(); };
  links.openOutputFolder = [this] { settings_->openOutputFolder(); };
  // Without the options dialog the run falls back to normal priority, one conversion at a time and
  // no action when done.
  links.threadPriority = [this] { return Form5 ? Form5->threadPriority() : conversion::ThreadPriority::Normal; };
  links.simultaneousConversions = [this] { return Form5 ? Form5->simultaneousConversions() : 1; };
  links.afterDoneAction = [this] { return Form5 ? Form5->afterDoneAction() : conversion::AfterDoneAction::Nothing; };
  // closing_ is read at each call, so the controller sees a close that starts during a run.
  links.closing = [this] { return closing_; };
  // widgets and links are moved in; FFVCL is dereferenced, so it must be set before this runs.
  run_ = std::make_unique<conversion::RunController>(std::move(widgets), *FFVCL, std::move(links), this);

  // A toolbar button and its menu entry share one handler.
  connect(bsSkinButton2, &QToolButton::clicked, this, &TForm1::bsSkinButton2Click);
  connect(N12, &QAction::triggered, this, &TForm1::bsSkinButton2Click);
  connect(bsSkinButton10, &QToolButton::clicked, this, &TForm1::bsSkinButton10Click);
  connect(N13, &QAction::triggered, this, &TForm1::bsSkinButton10Click);
  connect(bsSkinButton11, &QToolButton::clicked, this, &TForm1::bsSkinButton11Click);
  connect(N16, &QAction::triggered, this, &TForm1::bsSkinButton11Click);
  connect(bsSkinButton12, &QToolButton::clicked, this, &TForm1::bsSkinButton12Click);
  connect(N17, &QAction::triggered, this, &TForm1::bsSkinButton12Click);
  // The engine posts these to this thread; closing detaches them before it stops the engine.
  FFVCL->OnProgress = [this](int run, const engine::TProgressInfo& info) { FFVCLProgress(run, info); };
  FFVCL->OnTerminate = [this](int run, const engine::TTerminateInfo& info) { FFVCLTerminate(run, info); };
  FFVCL->OnPreview = [this](int run, const engine::TPreviewInfo& frame) { FFVCLPreview(run, frame); };
}

void TForm1::bsSkinButton2Click() { btnStartClick(); }
// The toolbar button, its menu entry N12 and btnStartClick all end in run_->start().
void TForm1::btnStartClick() { run_->start(); }
void TForm1::button28Click() { run_->buildTasks(); }
void TForm1::Button22Click() { lockControls(LockReason::RunSettings, true); }
void TForm1::Button23Click() { lockControls(LockReason::RunSettings, false); }
void TForm1::bsSkinButton10Click() { btnStopClick(); }
// The toolbar and menu use pauseAndOfferResume and resumeAndOfferPause, whereas btnPauseClick and
// btnResumeClick call pause and resume.
void TForm1::bsSkinButton11Click() { run_->pauseAndOfferResume(); }
void TForm1::bsSkinButton12Click() { run_->resumeAndOfferPause(); }
void TForm1::btnStopClick() { run_->stop(); }
void TForm1::btnPauseClick() { run_->pause(); }
void TForm1::btnResumeClick() { run_->resume(); }
// run tells which conversion an event belongs to and is passed on unchanged.
void TForm1::FFVCLProgress(int run, const engine::TProgressInfo& info) { run_->progress(run, info); }
void TForm1::FFVCLTerminate(int run, const engine::TTerminateInfo& info) { run_->terminated(run, info); }
void TForm1::FFVCLPreview(int run, const engine::TPreviewInfo& frame) { run_->previewFrame(run, frame); }
void TForm1::Button25Click() { run_->powerOff(); }
void TForm1::Button29Click() { run_->playCompletionSound(); }

}  // namespace shell
