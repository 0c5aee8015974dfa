// The preview's buttons and slider, opening and stopping the file it shows, and the player's
// notifications.
#include "player/PreviewController.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "platform/FileSystemPath.h"
#include "platform/PositionSlider.h"
#include "platform/PreviewPanel.h"
#include "platform/ProgramPaths.h"

namespace player {

PreviewController::PreviewController(const PreviewWidgets& widgets, engine::Dispatcher dispatcher, PreviewLinks links)
    : w_(widgets), links_(std::move(links)) {
  FFPlayer = std::make_unique<engine::TFFPlayer>(std::move(dispatcher));
  connectSnapshots();
}

PreviewController::~PreviewController() {
  // The player ends before the widgets its notifications would touch.
  FFPlayer->OnPosition = nullptr;
  FFPlayer->OnState = nullptr;
  FFPlayer->OnPicture = nullptr;
  FFPlayer.reset();
}

void PreviewController::openFile() {
  // A failed load or open shows nothing; the next selection tries again.
  if (!FFPlayer->AVLibLoaded() &&
      !FFPlayer->LoadAVLib(platform::FileSystemPath(platform::ProgramPaths::ProgramDir() + "/LibAV"))) {
    return;
  }
  FScreenControl = w_.panel;
  FFPlayer->Open(platform::FileSystemPath(T_Movie_PLayer_FileName), true);
}

void PreviewController::stop() {
  // The stop notification blanks the panel before this returns.
  FFPlayer->Stop();
}

void PreviewController::play() {
  FFPlayer->Resume();
  links_.focusJobList();
}

void PreviewController::pause() {
  FFPlayer->Pause();
  links_.focusJobList();
}

void PreviewController::restart() {
  if (links_.selectedInput().isEmpty()) return;
  FFPlayer->Stop();
  // A file that no longer opens leaves the panel blank, as the stop left it.
  FFPlayer->Open(platform::FileSystemPath(T_Movie_PLayer_FileName), true);
  links_.focusJobList();
}

void PreviewController::muteSound() {
  FFPlayer->SetMute(true);
  w_.muteOff->show();
  w_.muteOn->hide();
}

void PreviewController::unmuteSound() {
  FFPlayer->SetMute(false);
  w_.muteOff->hide();
  w_.muteOn->show();
}

void PreviewController::sliderPressed() {
  bsSkinSlider1_down_UP = QStringLiteral("Down");
  FFPlayer->Pause();
}

void PreviewController::sliderReleased() {
  FFPlayer->Pause();
  const int max = w_.slider->maxValue();
  const int64_t target = max > 0 ? FDuration * w_.slider->value() / max : 0;
  FFPlayer->Seek(target, 0, false);
  FFPlayer->Resume();
  bsSkinSlider1_down_UP = QStringLiteral("UP");
}

void PreviewController::sliderChanged() {
  // A change of the value alone never moves the player: only a press and release seek.
}

void PreviewController::jobListClicked() {
  if (links_.selectedInput().isEmpty()) stop();
}

void PreviewController::fileOpened(int64_t duration, int, int, int& screenWidth, int& screenHeight) {
  // The player fits its picture into this many pixels of the screen: on a high-density screen
  // the panel covers more device pixels than its size in the window's units.
  if (FScreenControl) {
    const qreal ratio = FScreenControl->devicePixelRatioF();
    screenWidth = qRound(FScreenControl->width() * ratio);
    screenHeight = qRound(FScreenControl->height() * ratio);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    screenWidth = qRound(screen->size().width() * screen->devicePixelRatio());
    screenHeight = qRound(screen->size().height() * screen->devicePixelRatio());
  }
  FDuration = duration;
  w_.slider->setSingleStep(5);
  // One unit of the slider is about one pixel of its track.
  w_.slider->setMaxValue(w_.slider->width());
  w_.slider->setValue(0);
}

void PreviewController::positionChanged(int64_t pts) {
  if (bsSkinSlider1_down_UP != QLatin1String("UP")) return;  // the user holds the slider
  if (pts < 0 || FDuration <= 0) return;
  const int64_t max = w_.slider->maxValue();
  const int64_t value = max * pts / FDuration;
  w_.slider->setValue(static_cast<int>(std::clamp<int64_t>(value, 0, max)));
}

void PreviewController::stateChanged(engine::TPlayState state) {
  switch (state) {
    case engine::TPlayState::psStop:
      w_.panel->setPicture(QImage());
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

void PreviewController::pictureChanged() {
  auto copy = std::make_unique<engine::TFrameRGB>(FFPlayer->ScreenPicture());
  const engine::TFrameRGB& frame = *copy;
  if (frame.Width <= 0 || frame.Height <= 0) {
    w_.panel->setPicture(QImage());
    return;
  }
  // Pixels that are not square (a DVD, an HDV tape) are seen in the picture's display shape.
  QSize shape;
  if (frame.PixelAspectNum > 0 && frame.PixelAspectDen > 0 && frame.PixelAspectNum != frame.PixelAspectDen) {
    shape = QSize(qMax(1, qRound(double(frame.Width) * frame.PixelAspectNum / frame.PixelAspectDen)), frame.Height);
  }
  // The image keeps the player's copy of the picture instead of copying it once more.
  uchar* pixels = copy->Pixels.data();
  const int width = frame.Width, height = frame.Height;
  const QImage view(
      pixels, width, height, width * 3, QImage::Format_RGB888,
      [](void* held) { delete static_cast<engine::TFrameRGB*>(held); }, copy.release());
  w_.panel->setPicture(view, shape);
}

}  // namespace player
