/*
 * Turns key presses and wheel turns into a wanted index, which MovedIndex then clamps to the list
 * and drops when the selection would not move.
 */
#include "platform/ListSteps.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

namespace platform {

std::optional<int> KeyStepTarget(const QKeyEvent& event, int current, int count, int page) {
  if (event.modifiers() & Qt::AltModifier) return std::nullopt;  // Alt+Down opens the list
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      return current - 1;
    case Qt::Key_Down:
    case Qt::Key_Right:
      return current + 1;
    case Qt::Key_PageUp:
      return current - page;
    case Qt::Key_PageDown:
      return current + page;
    case Qt::Key_Home:
      return 0;
    case Qt::Key_End:
      return count - 1;
    default:
      return std::nullopt;
  }
}

std::optional<int> WheelStepTarget(const QWheelEvent& event, int current) {
  const int delta = event.angleDelta().y();
  if (delta == 0) return std::nullopt;
  return current + (delta > 0 ? -1 : 1);
}

std::optional<int> MovedIndex(int target, int current, int count) {
  if (count == 0) return std::nullopt;
  // Example: current 0 and Up give -1, which is clamped to 0, equals current, and so gives
  // nothing; End on an empty list gives -1, which the count check stops first.
  target = std::clamp(target, 0, count - 1);
  if (target == current) return std::nullopt;
  return target;
}

}  // namespace platform
