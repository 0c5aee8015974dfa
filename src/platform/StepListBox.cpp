/*
 * Routes navigation keys and wheel turns through KeyStepTarget or WheelStepTarget, then
 * MovedIndex, and calls stepTo only when a position results.
 */
#include "platform/StepListBox.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "platform/ListSteps.h"

namespace platform {

void StepListBox::keyPressEvent(QKeyEvent* event) {
  if (const auto target = KeyStepTarget(*event, currentIndex(), count(), maxVisibleItems())) {
    if (const auto moved = MovedIndex(*target, currentIndex(), count())) stepTo(*moved);
    // A key taken as a step is consumed even when nothing moves, so QComboBox never handles it.
    return;
  }
  QComboBox::keyPressEvent(event);
}

void StepListBox::wheelEvent(QWheelEvent* event) {
  if (const auto target = WheelStepTarget(*event, currentIndex())) {
    if (const auto moved = MovedIndex(*target, currentIndex(), count())) stepTo(*moved);
  }
  // Always accepted, so the wheel never reaches a parent widget.
  event->accept();
}

}  // namespace platform
