/*
 * Takes over the slider's mouse handling: a left press jumps the knob to the pointer and a drag
 * follows it while held_ records that left press.
 */
#include "platform/PositionSlider.h"

#include <QMouseEvent>
#include <QStyle>

namespace platform {

PositionSlider::PositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, 100);
  setFocusPolicy(Qt::NoFocus);
}

// Maps a pixel across the full width to a value in the current range; range 0 to 100, width 200
// and x 50 give 25.
int PositionSlider::valueAt(int x) const { return QStyle::sliderValueFromPosition(minimum(), maximum(), x, width()); }

void PositionSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // Any button counts as a press; only the left one moves the knob.
    emit mousePressed();
    event->accept();
    return;
  }
  held_ = true;
  emit mousePressed();
  setValue(valueAt(event->position().toPoint().x()));
  event->accept();
}

void PositionSlider::mouseMoveEvent(QMouseEvent* event) {
  // Without a held left press, moves go to the base slider.
  if (!held_) return QSlider::mouseMoveEvent(event);
  setValue(valueAt(event->position().toPoint().x()));
  event->accept();
}

void PositionSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    emit mouseReleased();
    event->accept();
    return;
  }
  // A left release with no held press goes to the base slider.
  if (!held_) return QSlider::mouseReleaseEvent(event);
  held_ = false;
  setValue(valueAt(event->position().toPoint().x()));
  emit mouseReleased();
  event->accept();
}

}  // namespace platform
