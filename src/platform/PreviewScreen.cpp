/*
 * Lets Qt fill the palette's background before each paint, then stretches the picture over the
 * whole area without keeping its proportions.
 */
#include "platform/PreviewScreen.h"

#include <QPainter>

namespace platform {

PreviewScreen::PreviewScreen(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PreviewScreen::setPicture(const QImage& picture) {
  picture_ = picture;
  // Paints immediately instead of scheduling an update.
  repaint();
}

void PreviewScreen::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;  // the background fill is the plain colour
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), picture_);
}

}  // namespace platform
