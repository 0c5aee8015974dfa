#include "shell/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"
#include "shell/TerminationSignals.h"

namespace shell {

void PrepareApplication(QCoreApplication& app) {
  // option.ini lives in ~/.config/zantiv-converter/.
  QCoreApplication::setApplicationName(QStringLiteral("zantiv-converter"));
  // No display name: the platform would append it to every window's title ("选项 — ...").
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // Qt's own buttons and dialogs speak Chinese too.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

Windows::Windows() = default;
Windows::Windows(Windows&&) noexcept = default;
Windows::~Windows() {
  // The dialogs are children of the main window's lifetime; release them first.
  form5.reset();
  form2.reset();
  form1.reset();
}

Windows CreateWindows() {
  SettingsWriteReport::BeginStartup();
  platform::IniFile::RemoveInterruptedSaves(platform::ProgramPaths::SettingsFile());
  Windows w;
  w.form1 = std::make_unique<TForm1>();
  TForm1* main = w.form1.get();
  w.form2 = std::make_unique<TForm2>(main);
  w.form5 = std::make_unique<TForm5>([main](bool on) { main->setLivePreview(on); }, main);
  main->attachDialogs(w.form2.get(), w.form5.get());
  return w;
}

void ShowMainWindow(Windows& windows) {
  windows.form1->centreOnScreen();
  windows.form1->show();
  SettingsWriteReport::EndStartup(windows.form1.get());
}

int RunEventLoop(Windows& windows, TerminationSignals& endSignals) {
  endSignals.setHandler([main = windows.form1.get()](int) {
    main->close();
    // Also leaves a dialog's or a message box's own loop, which the main window's closing would not.
    QCoreApplication::quit();
  });
  ShowMainWindow(windows);
  const int code = QApplication::exec();
  endSignals.setHandler({});
  return code;
}

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  PrepareApplication(app);
  // Made before the windows and gone after them: a signal while the windows' end waits for the
  // stopped tasks to finish their outputs changes nothing.
  TerminationSignals endSignals;
  Windows windows = CreateWindows();
  return RunEventLoop(windows, endSignals);
}

}  // namespace shell
