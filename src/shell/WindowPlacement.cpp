/*
 * Places a window centred in an area, clamped to the area's top left; an 800x600 window in
 * 1280x720 at the origin starts at (240, 60).
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

namespace shell {

QPoint CentredTopLeft(const QSize& window, const QRect& available) {
  const int x = available.left() + (available.width() - window.width()) / 2;
  const int y = available.top() + (available.height() - window.height()) / 2;
  return {std::max(x, available.left()), std::max(y, available.top())};
}

}  // namespace shell
