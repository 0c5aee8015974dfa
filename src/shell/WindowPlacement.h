#pragma once
// Where a window of a given size starts on a screen.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace shell {

// The top left corner that centres `window` in `available`. A window larger than the area
// keeps its top left corner inside it, so that its caption and menu stay reachable.
QPoint CentredTopLeft(const QSize& window, const QRect& available);

}  // namespace shell
