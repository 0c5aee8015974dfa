// Saves a settings file over and over as the program's settings writes do, for the tests that
// kill a save at a random moment.
//
//   ini_saver <settings file>
//
// Sets [SnapShot] Dir to a short and a long folder in turn, so that the text grows and shrinks,
// and prints "saving" once the first save is done; runs until killed. Exits 1 when a save fails.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/IniFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 2) return 2;
  platform::IniFile ini(args[1]);
  const QString folders[2] = {QStringLiteral("/home/用户/快照"),
                              QStringLiteral("/home/用户/Zantiv视频软件/快照/一个很长的文件夹名字/更深的一层")};
  for (unsigned long i = 0;; ++i) {
    if (!ini.WriteString(QStringLiteral("SnapShot"), QStringLiteral("Dir"), folders[i % 2])) return 1;
    if (i == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
