#include "shell/Application.h"

#include <QApplication>
#include <QWidget>

namespace shell {

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.show();
  return app.exec();
}

}  // namespace shell
