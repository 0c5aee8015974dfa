// Adds folders of generated files through the main window's "添加整个目录" and starts a run on a
// long list, printing how long the window's thread was busy with each, and beside each add the
// time the probe alone takes to read the same files.
//
//   bench_add_start [files per folder ...] [--start rows]   (default: 500 1000 2000 4000 --start 2000)
//
// Each folder holds copies of one small clip; each is added to an empty list of a new window.
// The run's conversions are replaced by ones that end at once: only the window's and the engine's
// own work is timed, not the converting.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/FFmpegVCL.h"
#include "platform/JobListView.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/TestMedia.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of this thread, the window's: steadier than wall time on a loaded machine.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Window {
  testsupport::TempProgramPaths paths;
  testsupport::FakeDialogs dialogs;
  testsupport::FakeDesktop desktop;
  shell::Windows windows = shell::CreateWindows();
  shell::TForm1& form() { return *windows.form1; }
};

// A folder of `count` copies of `clip`, made once per count.
QString FolderOf(const QTemporaryDir& work, const QString& clip, int count) {
  const QString folder = QDir(work.path()).filePath(QStringLiteral("files%1").arg(count));
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    const QString copy = QDir(folder).filePath(QStringLiteral("clip%1.mp4").arg(i, 5, 10, QChar('0')));
    if (!QFile::exists(copy) && !QFile::copy(clip, copy)) std::fprintf(stderr, "cannot copy to %s\n", qPrintable(copy));
  }
  return folder;
}

// Adds the folder to a new window's empty list; returns the seconds and leaves the window.
double AddFolder(Window& w, const QString& folder) {
  w.dialogs.folderAnswers.push_back(folder);
  const auto start = Clock::now();
  w.form().Button12Click();
  return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  shell::PrepareApplication(app);

  std::vector<int> counts;
  int startRows = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--start" && i + 1 < argc) startRows = std::atoi(argv[++i]);
    else counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {500, 1000, 2000, 4000};

  QTemporaryDir work;
  const QString clip = QDir(work.path()).filePath("clip.mp4");
  QString error;
  if (!testsupport::MakeClip(clip, 0.2, 160, 120, "25", true, &error)) {
    std::fprintf(stderr, "cannot make the clip: %s\n", qPrintable(error));
    return 1;
  }

  std::printf("%-32s %6s %9s %9s %12s\n", "step", "files", "seconds", "cpu s", "ms per file");
  for (int count : counts) {
    const QString folder = FolderOf(work, clip, count);
    // The probe's own share: what adding cannot go below while it reads every file.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    engine::TAVProbe probe;
    const auto probing = Clock::now();
    const double probingCpu = ThreadCpuSeconds();
    for (const QString& name : names) probe.LoadFile(QFile::encodeName(QDir(folder).filePath(name)).toStdString(), "");
    const double p = SecondsSince(probing);
    std::printf("%-32s %6lld %9.3f %9.3f %12.3f\n", "probe alone", static_cast<long long>(names.size()), p,
                ThreadCpuSeconds() - probingCpu, names.isEmpty() ? 0.0 : 1000 * p / names.size());
    Window w;
    const double addingCpu = ThreadCpuSeconds();
    const double s = AddFolder(w, folder);
    const double cpu = ThreadCpuSeconds() - addingCpu;
    const int rows = w.form().lvFiles->rowCountValue();
    std::printf("%-32s %6d %9.3f %9.3f %12.3f\n", "add folder", rows, s, cpu, rows ? 1000 * s / rows : 0.0);
  }

  if (startRows > 0) {
    Window w;
    AddFolder(w, FolderOf(work, clip, startRows));
    shell::TForm1& f = w.form();
    f.FFVCL->SetConverter([](const engine::TInputOptions&, const engine::TOutputOptions&,
                             const engine::ConversionControl&, engine::ConversionProgress&) {
      engine::ConversionResult done;
      done.finished = true;
      return done;
    });
    const auto start = Clock::now();
    const double startCpu = ThreadCpuSeconds();
    f.bsSkinButton2->click();
    const double s = SecondsSince(start);
    std::printf("%-32s %6d %9.3f %9.3f %12.3f\n", "start (until the click returns)", f.lvFiles->rowCountValue(), s,
                ThreadCpuSeconds() - startCpu, 1000 * s / f.lvFiles->rowCountValue());
    const auto end = Clock::now() + std::chrono::minutes(5);
    while ((f.FFVCL->Working() || !f.bsSkinButton8->isEnabled()) && Clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%-32s %6d %9.3f\n", "start to all done", f.lvFiles->rowCountValue(), SecondsSince(start));
  }
  return 0;
}
