// How long the snapshot button holds the window: opens a generated clip in the preview of a real
// main window and clicks "快照" in each picture type, timing the handler (wall clock and the
// window thread's processor time) and waiting for each picture to be complete before the next.
//
//   snapshot_hold [runs] [width height]   (default: 5 3840 2160)
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/IniFile.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the event loop until `done` or `seconds` have passed.
template <typename Done>
bool WaitFor(Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int w = argc > 3 ? std::atoi(argv[2]) : 3840, h = argc > 3 ? std::atoi(argv[3]) : 2160;
  QTemporaryDir media;
  const QString clip = media.filePath("clip.mp4");
  QString error;
  // Shading and grain, as in real video: a flat test card would compress, and so write, far faster.
  const QString size = QStringLiteral("%1x%2").arg(w).arg(h);
  if (!testsupport::RunFfmpeg({"-f", "lavfi", "-i", "mandelbrot=s=" + size + ":r=25,noise=alls=6:allf=t", "-t", "0.2",
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip},
                              &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  testsupport::WindowFixture window;
  shell::TForm1& f = *window.windows.form1;
  const QString folder = window.paths.home() + "/shots";
  window.dialogs.openFilesAnswers.push_back({clip});
  f.Button8Click();
  if (!WaitFor([&] { return f.preview().FFPlayer->CurrentFrame().Width == w; }, 60)) {
    std::fprintf(stderr, "the preview did not show the clip\n");
    return 1;
  }
  std::printf("%dx%d, %d snapshots a type\n%-5s %12s %12s %12s\n", w, h, runs, "type", "median_ms", "max_ms",
              "max_cpu_ms");
  int status = 0;
  for (const char* type : {"BMP", "JPG", "GIF", "PNG"}) {
    platform::IniFile ini(window.paths.settingsFile());
    ini.WriteString("SnapShot", "Dir", folder);
    ini.WriteString("SnapShot", "Picture", type);
    std::vector<double> ms, cpu;
    for (int i = 1; i <= runs; ++i) {
      const QString path = folder + QStringLiteral("/clip_%1.%2").arg(i).arg(QString(type).toLower());
      const double c0 = ThreadCpuMs();
      const auto t0 = std::chrono::steady_clock::now();
      f.bsSkinButton22->click();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpu.push_back(ThreadCpuMs() - c0);
      if (!WaitFor([&] { return !QImage(path).isNull(); }, 60)) {
        std::fprintf(stderr, "%s was not written\n", qPrintable(path));
        status = 1;
        break;
      }
    }
    if (ms.empty()) continue;
    std::sort(ms.begin(), ms.end());
    std::printf("%-5s %12.1f %12.1f %12.1f\n", type, ms[ms.size() / 2], ms.back(),
                *std::max_element(cpu.begin(), cpu.end()));
  }
  if (!window.dialogs.messages.isEmpty()) {
    std::fprintf(stderr, "reported: %s\n", qPrintable(window.dialogs.messages[0].text));
    status = 1;
  }
  return status;
}
