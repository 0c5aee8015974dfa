#include "shell/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "shell/AppTitle.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"

namespace shell {

void PrepareApplication(QApplication& app) {
  // option.ini lives in ~/.config/zantiv-converter/.
  QCoreApplication::setApplicationName(QStringLiteral("zantiv-converter"));
  QGuiApplication::setApplicationDisplayName(kAppTitle);
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  // Qt's own buttons and dialogs speak Chinese too.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  PrepareApplication(app);

  SettingsWriteReport::BeginStartup();
  TForm1 form1;
  TForm2 form2(&form1);
  TForm5 form5([&form1](bool on) { form1.setLivePreview(on); }, &form1);
  form1.attachDialogs(&form2, &form5);
  form1.show();
  QTimer::singleShot(0, &form1, [&form1] { SettingsWriteReport::EndStartup(&form1); });
  return app.exec();
}

}  // namespace shell
