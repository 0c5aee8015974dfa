// The program as a user runs it, with a run under way: from the real application's start-up it
// adds the files named after the category index through "添加多个文件", converts them as many
// at a time as there are files, and prints "converting" once every row has converted three
// seconds; then it runs the program's own event loop, signal handling included, until it ends.
// Settings and outputs go where the environment's HOME and XDG_CONFIG_HOME say.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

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
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() < 2) return 2;
  const int category = args[0].toInt();
  const QStringList files = args.mid(1);

  shell::TerminationSignals endSignals;
  testsupport::FakeDialogs dialogs;  // answers the add dialog only
  shell::Windows windows = shell::CreateWindows();
  shell::TForm1& main = *windows.form1;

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
