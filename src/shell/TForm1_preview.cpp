// The preview's and the snapshots' handlers, and the making of their controller.
#include <QAction>
#include <QToolButton>

#include "platform/Dialogs.h"
#include "platform/JobListView.h"
#include "platform/PositionSlider.h"
#include "platform/UiThreadDispatcher.h"
#include "player/PreviewController.h"
#include "shell/AppTitle.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"

namespace shell {

// Creates the preview controller and connects the preview, slider, mute and snapshot controls to
// it. createPreview hands the controller its widgets and callbacks for the selected job, the job
// list's focus, the folder dialog's start folder and confirmation, warnings and failed settings
// writes. It then points the controller's player events at this window's FFPlayer methods, which
// forward to the controller, so engine events pass through TForm1 before reaching preview_. The
// other handlers each forward one click, menu choice or slider event to preview_, which must exist
// before any of them runs.
void TForm1::createPreview() {
  player::PreviewWidgets widgets;
  widgets.panel = Panel6;
  widgets.slider = bsSkinSlider1;
  widgets.muteOn = bsSkinButton16;
  widgets.muteOff = bsSkinButton20;
  widgets.snapshotSettings = bsSkinButton23;
  widgets.snapshotMenu = bsSkinPopupMenu2;
  widgets.bmp = BMP1;
  widgets.jpg = JPG1;
  widgets.gif = GIF1;
  widgets.png = PNG1;
  widgets.dialogParent = this;
  player::PreviewLinks links;
  // The selected input is fetched from jobList_ at each call, not stored in the controller.
  links.selectedInput = [this] { return jobList_->selectedInputFile(); };
  links.focusJobList = [this] { lvFiles->setFocus(); };
  // The folder dialog starts where settings_ says, and a folder the user confirms is handed back
  // to settings_.
  links.folderDialogStart = [this] { return settings_->folderDialogDirectory(); };
  links.folderConfirmed = [this](const QString& folder) { settings_->folderDialogConfirmed(folder); };
  links.warn = [this](const QString& text) { platform::UserDialogs().Warning(this, kAppTitle, text); };
  links.settingsWriteFailed = [this](const QString& ini) { SettingsWriteReport::Failed(this, ini); };
  preview_ = std::make_unique<player::PreviewController>(widgets, platform::UiThreadDispatcher(this), std::move(links));

  // The player is reached through preview_, so its events can be wired only after the controller
  // is made.
  engine::TFFPlayer& player = *preview_->FFPlayer;
  // screenWidth and screenHeight are references passed straight through to fileOpened, so what the
  // controller writes into them reaches the player.
  player.OnFileOpen = [this](int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight) {
    FFPlayerFileOpen(duration, frameWidth, frameHeight, screenWidth, screenHeight);
  };
  player.OnPosition = [this](int64_t pts) { FFPlayerPosition(pts); };
  player.OnState = [this](engine::TPlayState state) { FFPlayerState(state); };
  player.OnPicture = [this] { FFPlayerPicture(); };
  connect(bsSkinButton13, &QToolButton::clicked, this, &TForm1::bsSkinButton13Click);
  connect(bsSkinButton14, &QToolButton::clicked, this, &TForm1::bsSkinButton14Click);
  connect(bsSkinButton15, &QToolButton::clicked, this, &TForm1::bsSkinButton15Click);
  connect(bsSkinButton16, &QToolButton::clicked, this, &TForm1::bsSkinButton16Click);
  connect(bsSkinButton20, &QToolButton::clicked, this, &TForm1::bsSkinButton20Click);
  // Press and release are connected beside valueChanged, so the controller hears when a drag
  // begins and ends as well as each value change.
  connect(bsSkinSlider1, &platform::PositionSlider::mousePressed, this, &TForm1::bsSkinSlider1MouseDown);
  connect(bsSkinSlider1, &platform::PositionSlider::mouseReleased, this, &TForm1::bsSkinSlider1MouseUp);
  connect(bsSkinSlider1, &QSlider::valueChanged, this, &TForm1::bsSkinSlider1Change);
  // A plain click on the job list goes to the preview, apart from the item-selection signal used
  // by the presets.
  connect(lvFiles, &platform::JobListView::clicked, this, &TForm1::lvFilesClick);
  connect(bsSkinButton22, &QToolButton::clicked, this, &TForm1::bsSkinButton22Click);
  // A click only marks the stored snapshot type; the menu comes from the press handled in the
  // event filter.
  connect(bsSkinButton23, &QToolButton::clicked, this, &TForm1::bsSkinButton23Click);
  // A left press on "设置" opens the snapshot menu: see eventFilter.
  bsSkinButton23->installEventFilter(this);
  connect(MenuItem1, &QAction::triggered, this, &TForm1::MenuItem1Click);
  connect(MenuItem2, &QAction::triggered, this, &TForm1::MenuItem2Click);
  connect(BMP1, &QAction::triggered, this, &TForm1::BMP1Click);
  connect(JPG1, &QAction::triggered, this, &TForm1::JPG1Click);
  connect(GIF1, &QAction::triggered, this, &TForm1::GIF1Click);
  connect(PNG1, &QAction::triggered, this, &TForm1::PNG1Click);
}

void TForm1::Button31Click() { preview_->openFile(); }
void TForm1::StopPreviewPlayer() { preview_->stop(); }
void TForm1::bsSkinButton13Click() { preview_->play(); }
void TForm1::bsSkinButton14Click() { preview_->pause(); }
void TForm1::bsSkinButton15Click() { preview_->restart(); }
void TForm1::bsSkinButton16Click() { preview_->muteSound(); }
void TForm1::bsSkinButton20Click() { preview_->unmuteSound(); }
void TForm1::bsSkinSlider1MouseDown() { preview_->sliderPressed(); }
void TForm1::bsSkinSlider1MouseUp() { preview_->sliderReleased(); }
void TForm1::bsSkinSlider1Change() { preview_->sliderChanged(); }
void TForm1::lvFilesClick() { preview_->jobListClicked(); }
// Called through the player's OnFileOpen; the size references pass through unchanged.
void TForm1::FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight) {
  preview_->fileOpened(duration, frameWidth, frameHeight, screenWidth, screenHeight);
}
void TForm1::FFPlayerPosition(int64_t pts) { preview_->positionChanged(pts); }
void TForm1::FFPlayerState(engine::TPlayState state) { preview_->stateChanged(state); }
void TForm1::FFPlayerPicture() { preview_->pictureChanged(); }

void TForm1::bsSkinButton22Click() { preview_->takeSnapshot(); }
void TForm1::bsSkinButton23Click() { preview_->markStoredSnapshotTypeOnClick(); }
// Shows the snapshot menu where the pointer is.
void TForm1::bsSkinButton23MouseDown() { preview_->showSnapshotMenuAtPointer(); }
void TForm1::MenuItem1Click() { preview_->openSnapshotFolder(); }
void TForm1::MenuItem2Click() { preview_->chooseSnapshotFolder(); }
// Each format entry passes its type as an upper-case name.
void TForm1::BMP1Click() { preview_->chooseSnapshotType(QStringLiteral("BMP")); }
void TForm1::JPG1Click() { preview_->chooseSnapshotType(QStringLiteral("JPG")); }
void TForm1::GIF1Click() { preview_->chooseSnapshotType(QStringLiteral("GIF")); }
void TForm1::PNG1Click() { preview_->chooseSnapshotType(QStringLiteral("PNG")); }

}  // namespace shell
