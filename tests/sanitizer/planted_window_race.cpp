// Races planted next to Qt, for the test that checks what the ThreadSanitizer build reports in
// the window's code. The threads take turns as PlantedTurns.h says.
//
//   planted_window_race MODE
// MODE: written-after-posting  a worker posts a notification through the window's dispatcher,
//                              then changes what the notification reads: ours on both sides, one
//                              of them run from Qt's event loop
//       written-while-qt-copies a worker writes bytes while Qt's own code copies them out
//       posted-through-dispatcher
//                              correct code: a worker writes, then posts through the dispatcher
//                              what the UI thread reads; must stay quiet
//       qt-on-both-sides       Qt's code writes bytes, then Qt's code copies them on another
//                              thread, ordered only as Qt's own locks would order them (here by
//                              the flag, which TSan cannot see either): must stay quiet
//       qt-pool-forgotten      as qt-on-both-sides, but the writing is done on a thread of Qt's
//                              pool, which then goes on long enough that a small history
//                              (history_size=0) loses its stack: still Qt's own, must stay quiet
//       qt-forgotten-on-our-thread
//                              the same on a thread of ours: whose code ran there is unknown, so
//                              the race must be reported
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "PlantedTurns.h"
#include "platform/UiThreadDispatcher.h"

namespace {

using planted::GoOnWorking;
using planted::PassTurn;
using planted::WaitForTurn;

// Not inlined, so that the report names the planted access.
[[gnu::noinline]] void ChangeAfterPosting(int& value) { value = 2; }

[[gnu::noinline]] void WriteBytes(char* bytes, int size) {
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i);
}

// Runs `work` on a worker while the event loop turns; the loop ends when the worker posts its end.
int RunWithWorker(QCoreApplication& app, const std::function<void(const engine::Dispatcher&)>& work) {
  QObject context;
  const engine::Dispatcher dispatch = platform::UiThreadDispatcher(&context);
  std::thread worker([&] { work(dispatch); });
  app.exec();
  worker.join();
  return 0;
}

int WrittenAfterPosting(QCoreApplication& app) {
  int value = 1;
  return RunWithWorker(app, [&](const engine::Dispatcher& dispatch) {
    dispatch([&] {
      std::printf("read %d\n", value);
      PassTurn(1);
    });
    WaitForTurn(1);
    ChangeAfterPosting(value);
    dispatch([] { QCoreApplication::quit(); });
  });
}

// Many notifications in a row, each carrying text the worker wrote just before posting it, so
// that most arrive while the UI thread is awake and delivering the ones before.
int PostedThroughDispatcher(QCoreApplication& app) {
  int delivered = 0;
  return RunWithWorker(app, [&](const engine::Dispatcher& dispatch) {
    for (int i = 0; i < 2000; ++i) {
      std::string text = "notification " + std::to_string(i);
      dispatch([&delivered, text] {
        if (text.size() > 12) ++delivered;
      });
    }
    dispatch([&] {
      std::printf("%d delivered\n", delivered);
      QCoreApplication::quit();
    });
  });
}

int WrittenWhileQtCopies() {
  QByteArray bytes(4096, '\0');
  char* data = bytes.data();
  std::thread writer([&] {
    WaitForTurn(1);
    WriteBytes(data, 4096);
    PassTurn(2);
  });
  PassTurn(1);
  WaitForTurn(2);
  const QByteArray copy(data, 4096);  // Qt's memcpy
  writer.join();
  return copy.size() == 4096 ? 0 : 2;
}

int QtOnBothSides() {
  QByteArray bytes(4096, '\0');
  const char* data = bytes.constData();
  std::thread reader([&] {
    WaitForTurn(1);
    const QByteArray copy(data, 4096);  // Qt's memcpy
    PassTurn(2);
  });
  bytes.fill('x');  // Qt's memset
  PassTurn(1);
  WaitForTurn(2);
  reader.join();
  return 0;
}

// Qt's memset on a thread of Qt's pool (or, `onQtPool` false, of ours), whose stack is then lost;
// Qt's memcpy of the same bytes on the main thread.
int QtWriteForgotten(bool onQtPool) {
  QByteArray bytes(4096, '\0');
  const char* data = bytes.constData();
  const auto write = [&] {
    bytes.fill('x');  // Qt's memset
    GoOnWorking();
    PassTurn(1);
  };
  std::thread ours;
  if (onQtPool) {
    QThreadPool::globalInstance()->start(write);
  } else {
    ours = std::thread(write);
  }
  WaitForTurn(1);
  const QByteArray copy(data, 4096);  // Qt's memcpy
  if (ours.joinable()) ours.join();
  QThreadPool::globalInstance()->waitForDone();
  return copy.size() == 4096 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "written-after-posting") return WrittenAfterPosting(app);
  if (mode == "posted-through-dispatcher") return PostedThroughDispatcher(app);
  if (mode == "written-while-qt-copies") return WrittenWhileQtCopies();
  if (mode == "qt-on-both-sides") return QtOnBothSides();
  if (mode == "qt-pool-forgotten") return QtWriteForgotten(true);
  if (mode == "qt-forgotten-on-our-thread") return QtWriteForgotten(false);
  std::fprintf(stderr,
               "usage: planted_window_race written-after-posting|written-while-qt-copies|"
               "posted-through-dispatcher|qt-on-both-sides|qt-pool-forgotten|qt-forgotten-on-our-thread\n");
  return 2;
}
