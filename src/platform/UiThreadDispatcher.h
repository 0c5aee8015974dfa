#pragma once
// The engine's dispatcher for an object of the UI thread.
#include "engine/common/Dispatcher.h"

class QObject;

namespace platform {

// Runs a notification later on `context`'s thread (the UI thread), never blocking the thread
// that posts it, in the order posted. Made on `context`'s thread; notifications still queued
// when `context` is destroyed are dropped with it.
engine::Dispatcher UiThreadDispatcher(QObject* context);

}  // namespace platform
