// Opening the selected row's file in the preview, and what the player reports on opening.
#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "platform/FileSystemPath.h"
#include "platform/PositionSlider.h"
#include "platform/PreviewPanel.h"
#include "platform/ProgramPaths.h"
#include "shell/TForm1.h"

namespace shell {

void TForm1::Button31Click() {
  // A failed load or open shows nothing; the next selection tries again.
  if (!FFPlayer->AVLibLoaded() &&
      !FFPlayer->LoadAVLib(platform::FileSystemPath(platform::ProgramPaths::ProgramDir() + "/LibAV"))) {
    return;
  }
  FScreenControl = Panel6;
  FFPlayer->Open(platform::FileSystemPath(T_Movie_PLayer_FileName), true);
}

void TForm1::FFPlayerFileOpen(int64_t duration, int, int, int& screenWidth, int& screenHeight) {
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
  bsSkinSlider1->setSingleStep(5);
  // One unit of the slider is about one pixel of its track.
  bsSkinSlider1->setMaxValue(bsSkinSlider1->width());
  bsSkinSlider1->setValue(0);
}

void TForm1::FFPlayerPicture() {
  auto copy = std::make_unique<engine::TFrameRGB>(FFPlayer->ScreenPicture());
  const engine::TFrameRGB& frame = *copy;
  if (frame.Width <= 0 || frame.Height <= 0) {
    Panel6->setPicture(QImage());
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
  Panel6->setPicture(view, shape);
}

std::shared_ptr<const engine::ShownPicture> TForm1::currentPreviewPicture() const {
  return FFPlayer->CurrentPicture();
}

}  // namespace shell
