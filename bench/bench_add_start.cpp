// Adds folders of generated files through the main window's "添加整个目录" and starts a run on a
// long list. For each add it prints how long the add took in all, the longest time the window's
// thread went without turning its event loop (the longest hold), and beside it the time the probe
// takes to read the same files one after another on one thread.
//
// Then the holds a slow share causes: rows of a local folder and of a share that answers each open
// in --share-ms (a FUSE mount of the tests' helper), selected by turns as a click does and by the
// arrow key, and an add from the share; each selection is timed until its picture shows.
//
//   bench_add_start [--hd files] [--small files ...] [--repeat n] [--start rows] [--share pairs]
//                   [--share-ms ms]
//   (default: --hd 120 --small 1000 --repeat 3 --start 2000 --share 6 --share-ms 300; 0 leaves a
//   step out)
//
// Each reading and each add runs n times and the median of each figure is printed: on a shared
// machine single runs scatter widely. The readings run first, before any window exists.
//
// The HD folder holds copies of a 1080p H.264 clip with sound, the small folders copies of a
// 160x120 clip; each folder is added to an empty list of a new window. The run's conversions are
// replaced by ones that end at once: only the window's and the engine's own work is timed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/conversion/FFmpegVCL.h"
#include "engine/media/ParallelProbe.h"
#include "platform/JobListView.h"
#include "platform/PreviewPanel.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/SlowShare.h"
#include "support/TestMedia.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The processor time of this thread, the window's.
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

// A folder of `count` copies of `clip`, made once per name and count.
QString FolderOf(const QTemporaryDir& work, const QString& clip, const QString& name, int count) {
  const QString folder = QDir(work.path()).filePath(QStringLiteral("%1%2").arg(name).arg(count));
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    const QString copy = QDir(folder).filePath(QStringLiteral("clip%1.mp4").arg(i, 5, 10, QChar('0')));
    if (!QFile::exists(copy) && !QFile::copy(clip, copy)) std::fprintf(stderr, "cannot copy to %s\n", qPrintable(copy));
  }
  return folder;
}

struct AddFigures {
  double seconds = 0;      // from the command to the last row
  double longestHold = 0;  // the longest time between two turns of the event loop
  double cpu = 0;          // the window thread's processor time
  int rows = 0;
};

// Runs the folder command from the event loop, as a menu click does, and turns the loop until the
// add is over. A timer ticking every 2 ms tells how long the loop was held between two turns.
AddFigures AddFolder(Window& w, const QString& folder) {
  w.dialogs.folderAnswers.push_back(folder);
  shell::TForm1& f = w.form();
  AddFigures figures;
  QElapsedTimer sinceTick;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    figures.longestHold = std::max(figures.longestHold, sinceTick.nsecsElapsed() / 1e9);
    sinceTick.restart();
  });
  bool returned = false;
  const double cpuBefore = ThreadCpuSeconds();
  const auto start = Clock::now();
  QTimer::singleShot(0, &f, [&] {
    sinceTick.start();
    ticks.start(2);
    f.Button12Click();
    returned = true;
  });
  while (!returned || f.jobList().addingFiles()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  figures.seconds = SecondsSince(start);
  figures.longestHold = std::max(figures.longestHold, sinceTick.nsecsElapsed() / 1e9);
  figures.cpu = ThreadCpuSeconds() - cpuBefore;
  figures.rows = f.lvFiles->rowCountValue();
  return figures;
}

// Reads every file of `folder` with one probe, one file after another: what an add that reads
// the files in turn cannot go below.
double ProbeOneAfterAnother(const QString& folder, int* files) {
  const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
  engine::TAVProbe probe;
  const auto start = Clock::now();
  for (const QString& name : names) probe.LoadFile(QFile::encodeName(QDir(folder).filePath(name)).toStdString(), "");
  *files = static_cast<int>(names.size());
  return SecondsSince(start);
}

// Reads every file of `folder` with the add's readers, the rows left out: the reading's own share.
double ReadersAlone(const QString& folder) {
  const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
  std::vector<std::string> files;
  for (const QString& name : names) files.push_back(QFile::encodeName(QDir(folder).filePath(name)).toStdString());
  std::size_t read = 0;
  QObject context;
  const auto start = Clock::now();
  engine::ParallelProbe readers(
      files, engine::ParallelProbe::DefaultThreadCount(),
      [&context](std::function<void()> call) {
        QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
      },
      [&read](std::vector<engine::ProbedFile>& files) { read += files.size(); });
  while (read < files.size()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return SecondsSince(start);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The figures of one folder, each measured `repeat` times.
struct FolderFigures {
  FolderFigures(const char* name, QString path) : label(name), folder(std::move(path)) {}
  const char* label;
  QString folder;
  std::vector<double> oneAfterAnother, readersAlone, seconds, holds, cpu;
  int rows = 0;
};

// Reading alone, before any window exists: the window's own allocations on this thread slow a
// later reading on it, which would flatter the add.
void MeasureReading(FolderFigures& f, int repeat) {
  for (int i = 0; i < repeat; ++i) {
    int files = 0;
    f.oneAfterAnother.push_back(ProbeOneAfterAnother(f.folder, &files));
    f.readersAlone.push_back(ReadersAlone(f.folder));
  }
}

void MeasureAdding(FolderFigures& f, int repeat) {
  for (int i = 0; i < repeat; ++i) {
    Window w;
    const AddFigures add = AddFolder(w, f.folder);
    f.rows = add.rows;
    f.seconds.push_back(add.seconds);
    f.holds.push_back(add.longestHold);
    f.cpu.push_back(add.cpu);
  }
}

void Print(const FolderFigures& f) {
  const double oneAfterAnother = Median(f.oneAfterAnother);
  const double seconds = Median(f.seconds);
  std::printf("%-14s %6d %10.3f %10.3f %10.3f %9.3f %9.3f %8.2f   (longest hold of all runs %.3f s)\n", f.label, f.rows,
              oneAfterAnother, Median(f.readersAlone), seconds, Median(f.holds), Median(f.cpu),
              seconds / std::max(oneAfterAnother, 1e-9), *std::max_element(f.holds.begin(), f.holds.end()));
}

// The longest hold of the window's thread from `act` until `done`, run from the event loop.
double HoldUntil(const std::function<void()>& act, const std::function<bool()>& done) {
  double longest = 0;
  QElapsedTimer sinceTick;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });
  bool returned = false;
  QTimer::singleShot(0, [&] {
    sinceTick.start();
    ticks.start(2);
    act();
    returned = true;
  });
  const auto end = Clock::now() + std::chrono::seconds(20);
  while ((!returned || !done()) && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::max(longest, sinceTick.nsecsElapsed() / 1e6);
}

// Selections by turns between a local file's row and a slow share's, by a click's selection and
// by the arrow key, and adds from the share: the median and the largest hold of each, in ms.
void MeasureSlowShare(const QTemporaryDir& work, const QString& clip, int pairs, int shareMs) {
  const QString helper = QStringLiteral(SLOW_SHARE_FS);
  if (helper.isEmpty()) {
    std::printf("slow share: built without FUSE, left out\n");
    return;
  }
  const QString local = FolderOf(work, clip, "local", 1);
  const QString far = FolderOf(work, clip, "far", 2);
  testsupport::SlowShare share(helper, far, QDir(work.path()).filePath("share"), QDir(work.path()).filePath("control"));
  if (!share.mounted()) {
    std::printf("slow share: FUSE cannot be mounted here, left out\n");
    return;
  }
  share.tell(QString::number(shareMs));
  std::vector<double> clickLocal, clickShare, arrowShare, addShare;
  {
    Window w;
    shell::TForm1& f = w.form();
    f.show();
    AddFolder(w, local);
    AddFolder(w, share.path(QString()));
    // Rows: the local file, then the share's two; each selection waits for its own picture.
    platform::JobListView& list = *f.lvFiles;
    const auto shows = [&f] { return f.preview().FFPlayer->IsOpen() && !f.Panel6->picture().isNull(); };
    for (int i = 0; i < pairs; ++i) {
      clickLocal.push_back(HoldUntil([&] { list.setItemIndex(0); }, shows));
      clickShare.push_back(HoldUntil([&] { list.setItemIndex(1); }, shows));
      arrowShare.push_back(HoldUntil([&] { QTest::keyClick(&list, Qt::Key_Down); }, shows));
    }
  }
  for (int i = 0; i < pairs; ++i) {
    Window w;
    w.form().show();
    addShare.push_back(AddFolder(w, share.path(QString())).longestHold * 1000);
  }
  const auto line = [](const char* what, const std::vector<double>& holds) {
    std::printf("%-34s %8.1f %8.1f\n", what, Median(holds), *std::max_element(holds.begin(), holds.end()));
  };
  std::printf("\n%-34s %8s %8s   (share answers each open in %d ms)\n", "longest hold, ms", "median", "max", shareMs);
  line("select a local row", clickLocal);
  line("select a row on the share", clickShare);
  line("arrow key onto a row on the share", arrowShare);
  line("add 2 files from the share", addShare);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  shell::PrepareApplication(app);

  int hd = 120;
  std::vector<int> small;
  int startRows = 2000;
  int repeat = 3;
  int sharePairs = 6;
  int shareMs = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int n = std::atoi(argv[i + 1]);
    if (a == "--start")
      startRows = n;
    else if (a == "--hd")
      hd = n;
    else if (a == "--small")
      small.push_back(n);
    else if (a == "--repeat")
      repeat = std::max(n, 1);
    else if (a == "--share")
      sharePairs = n;
    else if (a == "--share-ms")
      shareMs = n;
  }
  if (small.empty()) small = {1000};

  QTemporaryDir work;
  const QString clip = QDir(work.path()).filePath("clip.mp4");
  const QString hdClip = QDir(work.path()).filePath("hd.mp4");
  QString error;
  if (!testsupport::MakeClip(clip, 0.2, 160, 120, "25", true, &error) ||
      (hd > 0 && !testsupport::MakeClip(hdClip, 2, 1920, 1080, "30", true, &error))) {
    std::fprintf(stderr, "cannot make the clips: %s\n", qPrintable(error));
    return 1;
  }

  std::printf("%-14s %6s %10s %10s %10s %9s %9s %8s\n", "add folder", "rows", "probe 1by1", "readers s", "add s",
              "hold s", "ui cpu s", "add/1by1");
  std::vector<FolderFigures> folders;
  if (hd > 0) folders.emplace_back("1080p H.264", FolderOf(work, hdClip, "hd", hd));
  for (int count : small)
    if (count > 0) folders.emplace_back("small", FolderOf(work, clip, "small", count));
  for (FolderFigures& f : folders) MeasureReading(f, repeat);
  for (FolderFigures& f : folders) MeasureAdding(f, repeat);
  for (const FolderFigures& f : folders) Print(f);

  if (startRows > 0) {
    Window w;
    AddFolder(w, FolderOf(work, clip, "small", startRows));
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
  if (sharePairs > 0) MeasureSlowShare(work, clip, sharePairs, shareMs);
  return 0;
}
