#include "joblist/FocusLossFilter.h"

#include <QFocusEvent>

namespace joblist {

FocusLossFilter::FocusLossFilter(QObject* watched, std::function<void()> onFocusLost)
    : QObject(watched), onFocusLost_(std::move(onFocusLost)) {
  watched->installEventFilter(this);
}

bool FocusLossFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && onFocusLost_) {
    // A pop-up (the editor's own context menu) or another window taking over leaves the focus
    // where it is for when they are gone: that is no loss.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) onFocusLost_();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace joblist
