// Races planted next to Qt, for the test that checks what the ThreadSanitizer build reports in
// the window's code. As in planted_frame_race, the threads take turns through a relaxed flag,
// which orders them in time but gives TSan no happens-before edge.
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
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/UiThreadDispatcher.h"

namespace {

std::atomic<int> gTurn{0};

void WaitForTurn(int turn) {
  while (gTurn.load(std::memory_order_relaxed) != turn) std::this_thread::yield();
}
void PassTurn(int turn) { gTurn.store(turn, std::memory_order_relaxed); }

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "written-after-posting") return WrittenAfterPosting(app);
  if (mode == "posted-through-dispatcher") return PostedThroughDispatcher(app);
  if (mode == "written-while-qt-copies") return WrittenWhileQtCopies();
  if (mode == "qt-on-both-sides") return QtOnBothSides();
  std::fprintf(stderr,
               "usage: planted_window_race written-after-posting|written-while-qt-copies|"
               "posted-through-dispatcher|qt-on-both-sides\n");
  return 2;
}
