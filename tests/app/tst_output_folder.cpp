// The output folder: start-up, the chooser and the open button, through the main window.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "platform/IniFile.h"
#include "platform/JobListView.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/TestFiles.h"

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

QString Stored(const QString& settings) {
  return platform::IniFile(settings).ReadString("OutPath", "OutPath", "<none>");
}

}  // namespace

class TestOutputFolder : public QObject {
  Q_OBJECT
 private slots:
  // stored: "<nofile>" = no option.ini, "<missing>" = file without the key; "$ROOT" = the test's folder.
  void startUpFolder_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");  // "$DEFAULT" = the default output folder
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("first start") << "<nofile>"
                                 << "$DEFAULT"
                                 << "$DEFAULT";
    QTest::newRow("key missing") << "<missing>"
                                 << "$DEFAULT"
                                 << "$DEFAULT";
    QTest::newRow("empty") << ""
                           << "$DEFAULT"
                           << "$DEFAULT";
    // The literal stored value "Error" is treated like an empty one and replaced by the default.
    QTest::newRow("Error") << "Error"
                           << "$DEFAULT"
                           << "$DEFAULT";
    QTest::newRow("existing folder") << "$ROOT/mine"
                                     << "$ROOT/mine"
                                     << "$ROOT/mine";
    // Only "mine" is created beforehand. "gone/deeper" does not exist until start-up creates it
    // again, and the stored value is kept.
    QTest::newRow("deleted since: created again, kept") << "$ROOT/gone/deeper"
                                                        << "$ROOT/gone/deeper"
                                                        << "$ROOT/gone/deeper";
    // A relative stored path is replaced by the default, just like a missing one.
    QTest::newRow("relative path counts as missing") << "out/here"
                                                     << "$DEFAULT"
                                                     << "$DEFAULT";
    QTest::newRow("folder with a colon and a backslash") << "$ROOT/a:b\\c"
                                                         << "$ROOT/a:b\\c"
                                                         << "$ROOT/a:b\\c";
  }
  void startUpFolder() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, storedAfter);
    // Gives the test its own root, home and settings file. FakeDialogs records every message and
    // answers the folder dialog.
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    const QString def = paths.home() + "/Zantiv视频软件/输出";
    // Replaces the placeholders in the data rows with this test's real paths before comparing.
    auto expand = [&](QString s) { return s.replace("$ROOT", paths.root()).replace("$DEFAULT", def); };
    QDir(paths.root()).mkpath("mine");
    // "<missing>" writes a settings file that has a different section and no OutPath key at all.
    if (stored == "<missing>") {
      QVERIFY(WriteAll(paths.settingsFile(), "[Skin]\nSetSkin=0\n"));
    } else if (stored != "<nofile>") {
      QVERIFY(WriteAll(paths.settingsFile(), "[OutPath]\nOutPath=" + expand(stored).toUtf8() + "\n"));
    }
    // Constructing the form reads the settings. Everything checked below is the state right after
    // start-up.
    shell::TForm1 form;
    QCOMPARE(form.settings().outputFolder(), expand(shown));
    QCOMPARE(form.Video_OutPut_Folder_Edit->text(), expand(shown));
    // Whatever folder is shown must exist afterwards, so start-up creates it when it is missing.
    QVERIFY(QFileInfo(expand(shown)).isDir());
    QCOMPARE(Stored(paths.settingsFile()), expand(storedAfter));
    QVERIFY(dialogs.messages.isEmpty());
  }

  // A folder that cannot be created is still shown and used, without a message.
  void uncreatableFolderIsStillUsed() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    // A regular file named "file" makes the folder "file/sub" impossible to create.
    QVERIFY(WriteAll(paths.root() + "/file", "x"));
    const QString folder = paths.root() + "/file/sub";
    QVERIFY(WriteAll(paths.settingsFile(), "[OutPath]\nOutPath=" + folder.toUtf8() + "\n"));
    shell::TForm1 form;
    QCOMPARE(form.settings().outputFolder(), folder);
    QVERIFY(dialogs.messages.isEmpty());
  }

  void chooser_data() {
    QTest::addColumn<QString>("answer");  // "<cancel>", or a folder below the test's root
    QTest::addColumn<bool>("applied");
    QTest::newRow("confirmed existing folder") << "chosen" << true;
    QTest::newRow("confirmed folder that does not exist") << "nowhere" << false;
    QTest::newRow("cancelled") << "<cancel>" << false;
    QTest::newRow("a folder whose name holds a line break") << "two\nlines" << false;
  }
  void chooser() {
    QFETCH(QString, answer);
    QFETCH(bool, applied);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::TForm1 form;
    form.show();
    QDir(paths.root()).mkpath("chosen");
    // The folder with a line break really exists. Its refusal therefore comes from the name
    // itself, not from a missing folder.
    QDir(paths.root()).mkpath("two\nlines");
    const QString before = form.settings().outputFolder();
    const QString chosen = paths.root() + "/" + answer;
    // An empty answer stands for a cancelled dialog.
    dialogs.folderAnswers.push_back(answer == "<cancel>" ? QString() : chosen);
    form.bsSkinButton5->click();
    // The shown text and the stored value must follow the applied folder. When nothing is applied
    // they keep the previous folder.
    QCOMPARE(form.settings().outputFolder(), applied ? chosen : before);
    QCOMPARE(form.Video_OutPut_Folder_Edit->text(), form.settings().outputFolder());
    QCOMPARE(Stored(paths.settingsFile()), form.settings().outputFolder());
    // Focus moves to the job list after a confirmed choice. The check is waived when no window is
    // active, because then focus cannot be observed.
    if (applied) QVERIFY(form.lvFiles->hasFocus() || !QApplication::activeWindow());
    // Only the line-break case produces a message. A folder that does not exist, or a cancel, is
    // refused silently.
    QCOMPARE(dialogs.messages.size(), answer.contains('\n') ? 1 : 0);
  }

  // The shared folder dialog opens at the folder last confirmed; a cancel does not move it.
  void chooserRemembersTheLastConfirmedFolder() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::TForm1 form;
    QDir(paths.root()).mkpath("one");
    dialogs.folderAnswers = {paths.root() + "/one", QString()};
    form.bsSkinButton5Click();
    form.bsSkinButton5Click();
    form.bsSkinButton5Click();
    // The first call starts at an empty directory. The second starts at the confirmed "one", and
    // the third still starts there after the cancel in between.
    QCOMPARE(dialogs.folderStartDirs, QStringList({"", paths.root() + "/one", paths.root() + "/one"}));
    QCOMPARE(form.settings().outputFolder(), paths.root() + "/one");
  }

  void openButtonOpensOnlyAFolder() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    testsupport::FakeDesktop desktop;
    shell::TForm1 form;
    form.bsSkinButton6->click();
    QCOMPARE(desktop.openedFolders, QStringList({form.settings().outputFolder()}));
    // Once the folder is removed, the button opens nothing and shows no message.
    QDir(form.settings().outputFolder()).removeRecursively();
    form.bsSkinButton6->click();
    QCOMPARE(desktop.openedFolders.size(), 1);
    QVERIFY(dialogs.messages.isEmpty());
  }
};

QTEST_MAIN(TestOutputFolder)
#include "tst_output_folder.moc"
