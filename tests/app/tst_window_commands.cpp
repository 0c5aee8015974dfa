// Every toolbar button, every button of the job list and the output folder, and every menu entry,
// pressed as the user presses it: each does what it is there for, once, through the window's
// handler of that name.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/IniFile.h"
#include "platform/JobListView.h"
#include "platform/ProgramPaths.h"
#include "shell/AppTitle.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

constexpr int kPatience = 60000;

// Conversions that last until the run is stopped.
engine::TFFmpegVCL::Converter HeldConversion() {
  return [](const engine::TInputOptions&, const engine::TOutputOptions&, const engine::ConversionControl& control,
            engine::ConversionProgress&) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!control.stopRequested() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    engine::ConversionResult result;
    result.stopped = true;
    return result;
  };
}

// Closes whatever modal window or pop-up opens while a command runs, as the user would, and
// notes its name.
class Closer : public QObject {
 public:
  Closer() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* open = QApplication::activePopupWidget();
      if (!open) open = QApplication::activeModalWidget();
      if (!open) return;
      shown << open->objectName();
      open->close();
    });
    timer_.start(5);
  }
  QStringList shown;

 private:
  QTimer timer_;
};

}  // namespace

class TestWindowCommands : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  QString a_, b_, folder_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  testsupport::FakeDesktop* desktop_ = nullptr;
  shell::TForm1* f_ = nullptr;

  QString name(const QString& path) const { return QFileInfo(path).completeBaseName(); }

  // What a command may change, one "key=value" line each.
  QStringList observed(const QStringList& shown) const {
    const platform::JobListView& list = *f_->lvFiles;
    QStringList rows;
    for (int r = 0; r < list.rowCountValue(); ++r)
      rows << (r == list.itemIndex() ? "*" : "") + name(list.cell(r, joblist::kColInputFile));
    // A run is over once the engine's end of it is handled, which frees what the run locked.
    QString run = f_->controlLocks().locks(shell::LockReason::RunWorking, shell::Control::Start) ? "stopping" : "idle";
    if (f_->FFVCL->Working())
      run = f_->FFVCL->Paused() ? "paused" : f_->bsSkinButton10->isEnabled() ? "working" : "stopping";
    QStringList opened;
    for (const QUrl& address : desktop_->openedAddresses) opened << address.toString();
    for (const QString& folder : desktop_->openedFolders)
      opened << (folder == f_->settings().outputFolder()                     ? QString("output folder")
                 : folder == platform::ProgramPaths::DefaultSnapshotFolder() ? QString("snapshot folder")
                                                                             : folder);
    QStringList messages;
    for (const testsupport::ShownMessage& m : dialogs_->messages) messages << m.text;
    return {"rows=" + rows.join(','),
            "run=" + run,
            QString("toolbar=") + (f_->bsSkinButton12->isVisibleTo(f_) ? "继续" : "暂停"),
            QString("editor=") + (f_->edt->isVisibleTo(f_) ? "shown" : "hidden"),
            QString("window=") + (f_->closing() ? "closed" : "open"),
            "dialogs=" + dialogs_->titles.join(','),
            QString("skin dialogs=%1").arg(dialogs_->skinDialogStarts.size()),
            "messages=" + messages.join(','),
            "opened=" + opened.join(','),
            "shown=" + shown.join(','),
            "snapshot type=" +
                platform::IniFile(platform::ProgramPaths::SettingsFile()).ReadString("SnapShot", "Picture", "")};
  }

  // The window as `given` says, the choosers ready to answer `control`'s add; `control` itself.
  QObject* prepare(const QString& control, const QString& given) {
    if (!given.isEmpty()) {
      dialogs_->openFilesAnswers.push_back({b_, a_});
      f_->Button8Click();
      if (!testsupport::AddOver(*f_)) return nullptr;
      if (!f_->FFVCL->SetConverter(HeldConversion())) return nullptr;
      if (given == "first") f_->lvFiles->setItemIndex(0);
      if (given == "run" || given == "paused") f_->btnStartClick();
      if (given == "paused") f_->bsSkinButton11Click();
    }
    // Each add command's own chooser answers; the others find nothing to answer them.
    if (QStringList({"N2", "N1111"}).contains(control)) dialogs_->openFileAnswers.push_back(a_);
    if (QStringList({"N3", "N2222"}).contains(control)) dialogs_->openFilesAnswers.push_back({a_, b_});
    if (QStringList({"N21", "N3331"}).contains(control)) dialogs_->folderAnswers.push_back(folder_);
    return f_->findChild<QObject*>(control);
  }

  // Presses `control` and waits for what it started to settle; the lines of observed() it changed.
  QStringList effectsOfPressing(QObject* control) {
    const QStringList before = observed({});
    Closer closer;
    press(control);
    if (!testsupport::AddOver(*f_, kPatience)) return {"add never ends"};
    if (!QTest::qWaitFor([&] { return !observed({}).contains("run=stopping"); }, kPatience)) return {"stop never ends"};
    QStringList changed;
    for (const QString& line : observed(closer.shown))
      if (!before.contains(line)) changed << line;
    return changed;
  }

  void press(QObject* control) {
    if (auto* action = qobject_cast<QAction*>(control)) {
      action->trigger();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
  }

 private slots:
  void initTestCase() {
    a_ = media_.filePath("one/a.mp4");
    b_ = media_.filePath("one/b.mp4");
    QVERIFY(QDir().mkpath(media_.filePath("one")));
    QString error;
    QVERIFY2(testsupport::MakeClip(a_, 1, 160, 120, "25", true, &error), qPrintable(error));
    QVERIFY(QFile::copy(a_, b_));
    folder_ = media_.filePath("one");
  }
  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    dialogs_ = &fixture_->dialogs;
    desktop_ = &fixture_->desktop;
    f_ = fixture_->windows.form1.get();
    QDir().mkpath(f_->settings().outputFolder());
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));
  }
  void cleanup() { fixture_.reset(); }

  void eachCommandDoesItsWorkOnce_data() {
    QTest::addColumn<QString>("control");      // the object name of the button or menu entry
    QTest::addColumn<QString>("given");        // "", "rows" (a, b; b selected), "first" (a selected), "run", "paused"
    QTest::addColumn<QStringList>("effects");  // the lines of observed() that change, as they become
    const QStringList addOne{"rows=*a", "dialogs=打开文件"};
    const QStringList addSeveral{"rows=b,*a", "dialogs=打开文件"};
    const QStringList addFolder{"rows=b,*a", "dialogs=选择目录"};
    for (const char* c : {"N2", "N1111"}) QTest::newRow(c) << c << "" << addOne;
    for (const char* c : {"N3", "N2222"}) QTest::newRow(c) << c << "" << addSeveral;
    for (const char* c : {"N21", "N3331"}) QTest::newRow(c) << c << "" << addFolder;
    QTest::newRow("添加") << "bsSkinMenuSpeedButton1"
                          << "" << QStringList{"shown=bsSkinPopupMenu1"};
    QTest::newRow("N4") << "N4"
                        << "" << QStringList{"window=closed"};
    for (const char* c : {"N6", "bsSkinButton3"}) QTest::newRow(c) << c << "rows" << QStringList{"rows=*b,a"};
    for (const char* c : {"N7", "bsSkinButton4"}) QTest::newRow(c) << c << "first" << QStringList{"rows=b,*a"};
    for (const char* c : {"N9", "bsSkinButton7"}) QTest::newRow(c) << c << "rows" << QStringList{"rows=*a"};
    for (const char* c : {"N10", "bsSkinButton8"}) QTest::newRow(c) << c << "rows" << QStringList{"rows="};
    for (const char* c : {"N26", "bsSkinButton21"}) QTest::newRow(c) << c << "rows" << QStringList{"editor=shown"};
    for (const char* c : {"N12", "bsSkinButton2"}) QTest::newRow(c) << c << "rows" << QStringList{"run=working"};
    // A stop ends the run as its end does: with the after-done action, here the output folder.
    for (const char* c : {"N13", "bsSkinButton10"})
      QTest::newRow(c) << c << "run" << QStringList{"run=idle", "opened=output folder"};
    for (const char* c : {"N16", "bsSkinButton11"})
      QTest::newRow(c) << c << "run" << QStringList{"run=paused", "toolbar=继续"};
    for (const char* c : {"N17", "bsSkinButton12"})
      QTest::newRow(c) << c << "paused" << QStringList{"run=working", "toolbar=暂停"};
    for (const char* c : {"N24", "bsSkinButton19"}) QTest::newRow(c) << c << "" << QStringList{"shown=Form5"};
    QTest::newRow("N23") << "N23"
                         << "" << QStringList{"skin dialogs=1"};
    QTest::newRow("N15") << "N15"
                         << "" << QStringList{"opened=" + shell::kHelpPage};
    QTest::newRow("N19") << "N19"
                         << "" << QStringList{"opened=" + shell::kHomePage};
    QTest::newRow("N5") << "N5"
                        << "" << QStringList{"shown=Form2"};
    QTest::newRow("MenuItem1") << "MenuItem1"
                               << "" << QStringList{"opened=snapshot folder"};
    QTest::newRow("MenuItem2") << "MenuItem2"
                               << "" << QStringList{"dialogs=选择输出目录"};
    for (const char* type : {"BMP", "JPG", "GIF", "PNG"})
      QTest::newRow(type) << QString(type) + "1"
                          << "" << QStringList{QString("snapshot type=") + type};
    QTest::newRow("浏览...") << "bsSkinButton5"
                             << "" << QStringList{"dialogs=选择输出目录"};
    QTest::newRow("打开") << "bsSkinButton6"
                          << "" << QStringList{"opened=output folder"};
  }
  void eachCommandDoesItsWorkOnce() {
    QFETCH(QString, control);
    QFETCH(QString, given);
    QFETCH(QStringList, effects);
    QObject* pressed = prepare(control, given);
    QVERIFY2(pressed, qPrintable(control));
    QCOMPARE(effectsOfPressing(pressed), effects);
  }

  // The window's handler is the command's only way in: no controller listens to the control,
  // and with the window's connection to it gone, pressing it does nothing.
  void theWindowsHandlerIsTheOnlyWay_data() { eachCommandDoesItsWorkOnce_data(); }
  void theWindowsHandlerIsTheOnlyWay() {
    QFETCH(QString, control);
    QFETCH(QString, given);
    QObject* pressed = prepare(control, given);
    QVERIFY2(pressed, qPrintable(control));
    for (QObject* controller :
         std::initializer_list<QObject*>{&f_->jobList(), &f_->presets(), &f_->run(), &f_->preview()})
      QVERIFY(!QObject::disconnect(pressed, nullptr, controller, nullptr));
    // The toolbar's "添加" has no handler: it opens its menu by itself.
    const bool opensItsMenu = control == "bsSkinMenuSpeedButton1";
    QCOMPARE(QObject::disconnect(pressed, nullptr, f_, nullptr), !opensItsMenu);
    QCOMPARE(effectsOfPressing(pressed), opensItsMenu ? QStringList{"shown=bsSkinPopupMenu1"} : QStringList());
  }
};

QTEST_MAIN(TestWindowCommands)
#include "tst_window_commands.moc"
