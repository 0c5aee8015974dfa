/*
 * Paints black, then the picture stretched into the largest centred rectangle with the proportions
 * of shape_.
 */
#include "platform/PreviewPanel.h"

#include <QPainter>

namespace platform {

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
}

void PreviewPanel::setPicture(const QImage& picture, const QSize& shape) {
  picture_ = picture;
  // An empty shape falls back to the picture's own size.
  shape_ = shape.isEmpty() ? picture.size() : shape;
  update();
}

void PreviewPanel::paintEvent(QPaintEvent*) {
  // Black whatever the skin: a picture area, not a panel.
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  const QSize fitted = shape_.scaled(size(), Qt::KeepAspectRatio);
  // Example: shape 16 by 9 in a 400 by 300 panel fits to 400 by 225, placed 37 pixels down.
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

}  // namespace platform
