// The preview's buttons and slider, and the player's position and state notifications.
#include <QToolButton>
#include <algorithm>

#include "platform/JobListView.h"
#include "platform/FileSystemPath.h"
#include "platform/PositionSlider.h"
#include "platform/PreviewPanel.h"
#include "shell/TForm1.h"

namespace shell {

// The player reports through its On... members and the widgets through Qt signals; all of them end
// in the handlers below.
void TForm1::connectPreviewHandlers() {
  FFPlayer->OnFileOpen = [this](int64_t duration, int w, int h, int& sw, int& sh) {
    FFPlayerFileOpen(duration, w, h, sw, sh);
  };
  FFPlayer->OnPosition = [this](int64_t pts) { FFPlayerPosition(pts); };
  FFPlayer->OnState = [this](engine::TPlayState state) { FFPlayerState(state); };
  FFPlayer->OnPicture = [this] { FFPlayerPicture(); };
  connect(bsSkinButton13, &QToolButton::clicked, this, [this] { bsSkinButton13Click(); });
  connect(bsSkinButton14, &QToolButton::clicked, this, [this] { bsSkinButton14Click(); });
  connect(bsSkinButton15, &QToolButton::clicked, this, [this] { bsSkinButton15Click(); });
  connect(bsSkinButton16, &QToolButton::clicked, this, [this] { bsSkinButton16Click(); });
  connect(bsSkinButton20, &QToolButton::clicked, this, [this] { bsSkinButton20Click(); });
  connect(bsSkinSlider1, &platform::PositionSlider::mousePressed, this, [this] { bsSkinSlider1MouseDown(); });
  connect(bsSkinSlider1, &platform::PositionSlider::mouseReleased, this, [this] { bsSkinSlider1MouseUp(); });
  connect(bsSkinSlider1, &QSlider::valueChanged, this, [this] { bsSkinSlider1Change(); });
  connect(lvFiles, &platform::JobListView::clicked, this, [this] { lvFilesClick(); });
}

// Keyboard focus goes back to the file list after the button.
void TForm1::bsSkinButton13Click() {
  FFPlayer->Resume();
  lvFiles->setFocus();
}

void TForm1::bsSkinButton14Click() {
  FFPlayer->Pause();
  lvFiles->setFocus();
}

// Does nothing while no row is selected. Otherwise the player is stopped and the same file opened
// again; the stop's psStop notification blanks the panel first.
void TForm1::bsSkinButton15Click() {
  if (lvFiles->itemIndex() < 0) return;
  FFPlayer->Stop();
  // A file that no longer opens leaves the panel blank, as the stop left it.
  FFPlayer->Open(platform::FileSystemPath(T_Movie_PLayer_FileName), true);
  lvFiles->setFocus();
}

void TForm1::bsSkinButton16Click() {
  // The mute and unmute buttons swap visibility, so only one of the pair shows at a time.
  FFPlayer->SetMute(true);
  bsSkinButton20->show();
  bsSkinButton16->hide();
}

void TForm1::bsSkinButton20Click() {
  FFPlayer->SetMute(false);
  bsSkinButton20->hide();
  bsSkinButton16->show();
}

void TForm1::bsSkinSlider1MouseDown() {
  // While the marker is "Down", FFPlayerPosition leaves the slider where the user holds it.
  bsSkinSlider1_down_UP = QStringLiteral("Down");
  FFPlayer->Pause();
}

void TForm1::bsSkinSlider1MouseUp() {
  FFPlayer->Pause();
  const int max = bsSkinSlider1->maxValue();
  // The slider value is turned into a time: value 150 of a maximum of 300, with a duration of
  // 60,000,000, gives 30,000,000. Multiplying first keeps the integer division from losing the
  // fraction.
  const int64_t target = max > 0 ? FDuration * bsSkinSlider1->value() / max : 0;
  FFPlayer->Seek(target, 0, false);
  FFPlayer->Resume();
  // Position updates move the slider again only after the seek has been requested.
  bsSkinSlider1_down_UP = QStringLiteral("UP");
}

void TForm1::bsSkinSlider1Change() {
  // A change of the value alone never moves the player: only a press and release seek.
}

void TForm1::lvFilesClick() {
  if (lvFiles->itemIndex() < 0) StopPreviewPlayer();
}

void TForm1::FFPlayerPosition(int64_t pts) {
  if (bsSkinSlider1_down_UP != QLatin1String("UP")) return;  // the user holds the slider
  if (pts < 0 || FDuration <= 0) return;
  const int64_t max = bsSkinSlider1->maxValue();
  // At pts 15,000,000 of a duration of 60,000,000 and a maximum of 300, the value is 75; the clamp
  // holds a pts past the duration at the end of the track.
  const int64_t value = max * pts / FDuration;
  bsSkinSlider1->setValue(static_cast<int>(std::clamp<int64_t>(value, 0, max)));
}

void TForm1::FFPlayerState(engine::TPlayState state) {
  switch (state) {
    case engine::TPlayState::psStop:
      // An empty image blanks the preview panel.
      Panel6->setPicture(QImage());
      break;
    case engine::TPlayState::psEnd:
      // Back to the start of the file, held there.
      FFPlayer->Seek(0, engine::sfAny, false);
      FFPlayer->Pause();
      break;
    default:
      break;
  }
}

}  // namespace shell
