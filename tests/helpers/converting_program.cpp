// The program as a user runs it, with a run under way: from the real application's start-up it
// adds the files named after the category index through "添加多个文件", converts them as many
// at a time as there are files, and prints "converting" once every row has converted three
// seconds; then it runs the program's own event loop, signal handling included, until it ends.
// Settings and outputs go where the environment's HOME and XDG_CONFIG_HOME say.
//
// Given "--stop-after-header signal" or "--stop-after-header 停止" before the category, every
// task holds right after its output's header until the run stops, and prints "header": with
// "signal" it waits for the signal the caller sends; with "停止" it clicks the program's own
// "停止".
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "shell/TerminationSignals.h"
#include "support/FakeDesktop.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  shell::PrepareApplication(app);
  QStringList args = QCoreApplication::arguments().mid(1);
  QString stopAfterHeader;
  if (args.size() >= 2 && args[0] == "--stop-after-header") {
    stopAfterHeader = args[1];
    args = args.mid(2);
  }
  if (args.size() < 2) return 2;
  const int category = args[0].toInt();
  const QStringList files = args.mid(1);

  shell::TerminationSignals endSignals;
  testsupport::FakeDialogs dialogs;  // answers the add dialog only
  shell::Windows windows = shell::CreateWindows();
  shell::TForm1& main = *windows.form1;
  if (!stopAfterHeader.isEmpty()) {
    main.FFVCL->SetConverter(
        [&main, stopAfterHeader](const engine::TInputOptions& in, const engine::TOutputOptions& out,
                                 const engine::ConversionControl& control, engine::ConversionProgress& progress) {
          engine::ConversionControl held = control;
          bool first = true;
          // The first pause point comes once the header is written, before the first packet.
          held.pausePoint = [&] {
            if (std::exchange(first, false)) {
              std::puts("header");
              std::fflush(stdout);
              if (stopAfterHeader != "signal")
                QMetaObject::invokeMethod(
                    &main, [&main] { main.bsSkinButton10->click(); }, Qt::QueuedConnection);
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (!control.stopRequested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            control.pausePoint();
          };
          return engine::ConvertTask(in, out, held, progress);
        });
  }

  QTimer::singleShot(0, &main, [&] {
    main.bsSkinOfficeComboBox2->setItemIndex(category);
    windows.form5->bsSkinCheckRadioBox7->setChecked(true);
    windows.form5->bsSkinComboBox2->setCurrentText(QString::number(files.size()));
    QStringList lastToFirst;
    for (const QString& f : files) lastToFirst.prepend(f);
    dialogs.openFilesAnswers.push_back(lastToFirst);
    main.N3->trigger();
  });
  QTimer watch;
  bool started = false;
  QObject::connect(&watch, &QTimer::timeout, &main, [&] {
    const int rows = main.lvFiles->rowCountValue();
    if (!started) {
      if (rows < files.size()) return;  // the add may still be reading the files
      started = true;
      main.bsSkinButton2->click();
      return;
    }
    for (int r = 0; r < rows; ++r) {
      if (main.lvFiles->cell(r, joblist::kColCurrentTime) < QStringLiteral("00:00:03")) return;
    }
    watch.stop();
    std::puts("converting");
    std::fflush(stdout);
  });
  watch.start(20);
  return shell::RunEventLoop(windows, endSignals);
}
