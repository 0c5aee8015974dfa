#include "joblist/FocusLossFilter.h"

#include <QEvent>

namespace joblist {

FocusLossFilter::FocusLossFilter(QObject* watched, std::function<void()> onFocusLost)
    : QObject(watched), onFocusLost_(std::move(onFocusLost)) {
  watched->installEventFilter(this);
}

bool FocusLossFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && onFocusLost_) onFocusLost_();
  return QObject::eventFilter(watched, event);
}

}  // namespace joblist
