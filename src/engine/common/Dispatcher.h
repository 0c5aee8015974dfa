#pragma once
// How the engine's notifications reach the application.
#include <functional>

namespace engine {

// Supplied by the application: takes a notification and runs it later on the thread that owns
// the engine (the main window posts it to its UI thread). It is called on worker threads, must
// never block them and must never run the notification before returning.
using Dispatcher = std::function<void(std::function<void()>)>;

}  // namespace engine
