#pragma once
// The engine's dispatcher for an object of the UI thread.
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

#include "engine/common/Dispatcher.h"

namespace platform {

// Runs a notification later on `context`'s thread (the UI thread), never blocking the thread
// that posts it. A notification posted to an object that is gone is dropped by Qt.
inline engine::Dispatcher UiThreadDispatcher(QObject* context) {
  return [context](std::function<void()> notification) {
    QMetaObject::invokeMethod(context, std::move(notification), Qt::QueuedConnection);
  };
}

}  // namespace platform
