// The main window's frame: entries, toolbar, regions, focus, the web entries and the about box.
#include <QAbstractItemView>
#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PreviewPanel.h"
#include "platform/TextListBox.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"
#include "shell/WindowPlacement.h"
#include "support/FakeDesktop.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

namespace {

// The captions of a menu's entries in order, "-" for a separator.
QStringList Captions(const QMenu* menu) {
  // A separator has no text, so it is written as "-" to let one list comparison check both the
  // order of entries and where the groups break.
  QStringList out;
  for (const QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// How many entries the opened drop-down of `box` shows whole.
int VisibleRows(QComboBox* box) {
  // The popup is opened so the view gets its real viewport size; a row counts only when it lies
  // wholly inside that viewport, and the popup is closed again before returning so the next call
  // starts from a shut box.
  box->showPopup();
  const QAbstractItemView* view = box->view();
  int rows = 0;
  for (int r = 0; r < box->count(); ++r) {
    const QRect item = view->visualRect(view->model()->index(r, 0));
    if (item.height() > 0 && item.top() >= 0 && item.bottom() < view->viewport()->height()) ++rows;
  }
  box->hidePopup();
  return rows;
}

}  // namespace

// Each test function gets fresh fakes from init: a temporary program folder, dialogs that record
// titles and start folders and hand out prepared answers, and a desktop that records the addresses
// it is asked to open.
class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    paths_ = std::make_unique<testsupport::TempProgramPaths>();
    dialogs_ = std::make_unique<testsupport::FakeDialogs>();
    desktop_ = std::make_unique<testsupport::FakeDesktop>();
  }
  void cleanup() {
    // Released in the reverse order of init, so no recorded address, message or answer carries
    // into the next test function.
    desktop_.reset();
    dialogs_.reset();
    paths_.reset();
  }

  void menusInOrder() {
    shell::TForm1 form;
    QStringList menus;
    for (QAction* a : form.bsSkinMainMenuBar1->actions()) menus << a->text();
    QCOMPARE(menus, QStringList({"文件", "编辑", "动作", "功能", "帮助"}));
    const QList<QAction*> top = form.bsSkinMainMenuBar1->actions();
    // Indices 0 to 4 follow the menu bar order checked just above.
    QCOMPARE(Captions(top[0]->menu()), QStringList({"添加一个文件", "添加多个文件", "添加整个目录", "-", "退出"}));
    QCOMPARE(Captions(top[1]->menu()),
             QStringList({"上移文件", "下移文件", "-", "删除选择", "清空文件", "-", "重新命名"}));
    QCOMPARE(Captions(top[2]->menu()), QStringList({"开始转换", "停止转换", "-", "暂停转换", "继续继续"}));
    QCOMPARE(Captions(top[3]->menu()), QStringList({"转换设置", "软件皮肤"}));
    QCOMPARE(Captions(top[4]->menu()), QStringList({"帮助系统", "-", "官方网站", "关于软件"}));
    QCOMPARE(Captions(form.bsSkinPopupMenu1), QStringList({"添加一个文件", "添加多个文件", "添加整个目录"}));
    QCOMPARE(Captions(form.bsSkinPopupMenu2), QStringList({"打开快照目录", "设置快照目录", "-", "快照保存类型"}));
    // The snapshot type entries hang as a submenu on the last action of the second popup menu; BMP
    // is the checked type at start.
    QMenu* types = form.bsSkinPopupMenu2->actions().last()->menu();
    QCOMPARE(Captions(types), QStringList({"BMP文件", "JPG文件", "GIF文件", "PNG文件"}));
    QVERIFY(form.BMP1->isChecked());
    QCOMPARE(form.N15->shortcut(), QKeySequence(Qt::Key_F1));
  }

  void initialState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");  // not hidden by the program (its own flag, whatever the window's)
    const struct {
      const char* name;
      bool enabled;
      bool shown;
    } rows[] = {
        {"N2", true, true},
        {"N3", true, true},
        {"N21", true, true},
        {"N4", true, true},
        {"N6", true, true},
        {"N7", true, true},
        {"N9", false, true},
        {"N10", false, true},
        {"N26", false, true},
        {"N12", false, true},
        {"N13", false, true},
        {"N16", false, true},
        {"N17", false, true},
        {"N24", true, true},
        {"N23", true, true},
        {"N15", true, true},
        {"N19", true, true},
        {"N5", true, true},
        {"N1111", true, true},
        {"N2222", true, true},
        {"N3331", true, true},
        {"MenuItem1", true, true},
        {"MenuItem2", true, true},
        {"BMP1", true, true},
        {"JPG1", true, true},
        {"GIF1", true, true},
        {"PNG1", true, true},
        {"bsSkinButton13", true, true},
        {"bsSkinButton14", true, true},
        {"bsSkinButton15", true, true},
        {"bsSkinButton22", true, true},
        {"bsSkinButton23", true, true},
        {"bsSkinMenuSpeedButton1", true, true},
        {"bsSkinButton2", false, true},
        {"bsSkinButton10", false, true},
        {"bsSkinButton11", false, true},
        {"bsSkinButton12", false, false},
        {"bsSkinButton19", true, true},
        {"bsSkinButton7", false, true},
        {"bsSkinButton8", false, true},
        {"bsSkinButton4", true, true},
        {"bsSkinButton3", true, true},
        {"bsSkinButton21", false, true},
        {"bsSkinButton16", true, true},
        {"bsSkinButton20", true, false},
        {"edt", true, false},
        {"bsSkinPanel5", true, true},
        {"bsSkinButton5", true, true},
        {"bsSkinButton6", true, true},
    };
    // Each row is named after the object it checks, and that name is then used to look the object
    // up.
    for (const auto& r : rows) QTest::newRow(r.name) << r.name << r.enabled << r.shown;
  }
  void initialState() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    shell::TForm1 form;
    form.show();
    // Actions are tried first; a name that matches an action returns here, comparing the action's
    // own visible flag, before any widget lookup.
    if (auto* action = form.findChild<QAction*>(name)) {
      QCOMPARE(action->isEnabled(), enabled);
      QCOMPARE(action->isVisible(), shown);
      return;
    }
    auto* widget = form.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->isEnabled(), enabled);
    // isHidden reads only the widget's own flag, whereas isVisible would also depend on every
    // parent being shown.
    QCOMPARE(!widget->isHidden(), shown);
  }

  void regionsAtTheirPlaces() {
    shell::TForm1 form;
    QCOMPARE(form.size(), QSize(839, 522));
    QCOMPARE(form.windowTitle(), QString("ZantivWMA WAV音频转换器"));
    QCOMPARE(form.bsSkinToolBar2->geometry(), QRect(0, 22, 839, 79));
    // The menu bar shows whole: its full height, above the toolbar where they meet.
    QVERIFY(form.bsSkinMainMenuBar1->height() >= form.bsSkinMainMenuBar1->sizeHint().height());
    // Among siblings a later child is painted above an earlier one, so the menu bar coming after
    // the toolbar in the child list keeps it on top where the toolbar, starting at y 22, meets it.
    QVERIFY(form.children().indexOf(form.bsSkinMainMenuBar1) > form.children().indexOf(form.bsSkinToolBar2));
    QCOMPARE(form.bsSkinPanel3->geometry(), QRect(6, 105, 259, 238));
    QCOMPARE(form.bsSkinPanel3->title(), QString("视频预览"));
    // Panel6's geometry is relative to its parent, so its top-left is mapped into window
    // coordinates before comparing.
    QCOMPARE(QRect(form.Panel6->mapTo(&form, QPoint(0, 0)), form.Panel6->size()), QRect(15, 132, 240, 145));
    QCOMPARE(form.bsSkinPanel1->geometry(), QRect(274, 107, 552, 236));
    QCOMPARE(form.lvFiles->geometry(), QRect(7, 10, 515, 155));
    QCOMPARE(form.bsSkinPanel5->geometry(), QRect(274, 105, 552, 238));
    QCOMPARE(form.bsSkinPageControl1->geometry(), QRect(8, 351, 819, 160));
    QCOMPARE(form.bsSkinPageControl1->tabText(0), QString("常规设置"));
    QCOMPARE(form.bsSkinPageControl1->tabText(1), QString("音视频高级设置"));
    QCOMPARE(form.bsSkinPageControl1->currentIndex(), 0);
    QCOMPARE(form.bsSkinOfficeComboBox2->size(), QSize(140, 51));
    QCOMPARE(form.bsSkinOfficeComboBox1->size(), QSize(456, 51));
    // The two buttons share one spot; per the initial state table only bsSkinButton11 is shown at
    // start, bsSkinButton12 being hidden.
    QCOMPARE(form.bsSkinButton11->geometry().topLeft(), form.bsSkinButton12->geometry().topLeft());
    QStringList visibleCaptions;
    for (int c = 0; c < form.lvFiles->columnCount(); ++c) {
      if (!form.lvFiles->isColumnHidden(c)) visibleCaptions << form.lvFiles->horizontalHeaderItem(c)->text();
    }
    // These are the same seven captions the column table gives for columns of nonzero width.
    QCOMPARE(visibleCaptions,
             QStringList({"输入文件", "视频时间", "文件大小", "输出文件", "转换进度", "当前时间", "转换大小"}));
    const QStringList hints{"播放", "暂停", "停止", "静音", "快照", "设置"};
    for (QToolButton* b : {form.bsSkinButton13, form.bsSkinButton14, form.bsSkinButton15, form.bsSkinButton16,
                           form.bsSkinButton22, form.bsSkinButton23}) {
      // Only membership is checked: each of the six buttons must carry one of the six hints,
      // without requiring the hints to differ.
      QVERIFY(hints.contains(b->toolTip()));
    }
  }

  void webEntriesAndAboutBox() {
    shell::TForm1 form;
    shell::TForm2 about(&form);
    // Only the about box is attached here; the second dialog slot is left null.
    form.attachDialogs(&about, nullptr);
    form.N15->trigger();
    form.N19->trigger();
    // N15 and N19 each open one address through the fake desktop, the first ending in help.html.
    QCOMPARE(desktop_->openedAddresses.size(), 2);
    QCOMPARE(desktop_->openedAddresses[0].scheme(), QString("https"));
    QVERIFY(desktop_->openedAddresses[0].path().endsWith("help.html"));
    QCOMPARE(desktop_->openedAddresses[1].scheme(), QString("https"));
    QCOMPARE(about.size(), QSize(338, 267));
    QCOMPARE(about.windowTitle(), QString("关于软件"));
    QVERIFY(about.findChild<QLabel*>("versionLabel")->text() == "版本:6.5.0.0");
    // The link text passed plays no part in the checks below: the home page link reopens the
    // address N19 opened, and the mail link opens a mailto address.
    emit about.homePageLink->linkActivated("x");
    emit about.mailLink->linkActivated("x");
    QCOMPARE(desktop_->openedAddresses.size(), 4);
    QCOMPARE(desktop_->openedAddresses[2], desktop_->openedAddresses[1]);
    QCOMPARE(desktop_->openedAddresses[3].scheme(), QString("mailto"));
    // The close click is queued on a zero timer so it runs from the event loop while N5Click is
    // showing the box; a direct click made before the call would find the box not yet open.
    QTimer::singleShot(0, &about, [&about] { about.bsSkinButton1->click(); });
    form.N5Click();
    QVERIFY(!about.isVisible());
  }

  // The preset list takes the focus when the window becomes active, but only when it can.
  void activationFocusesThePresetListWhenItCan() {
    shell::TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.lvFiles->setFocus();
    // FormActivate is called directly rather than through real window activation; here it moves
    // the focus from the job list to the preset list.
    form.FormActivate();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.bsSkinOfficeComboBox1));

    form.lvFiles->setFocus();
    form.bsSkinOfficeComboBox1->setEnabled(false);  // as during a run
    form.FormActivate();
    // A disabled preset list cannot take the focus, so it stays on the job list.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.lvFiles));
    form.bsSkinOfficeComboBox1->setEnabled(true);

    form.bsSkinPageControl1->setCurrentIndex(1);  // the list's page is hidden
    form.lvFiles->setFocus();
    form.FormActivate();
    // On the second page the preset list is hidden, so the job list again keeps the focus; none of
    // the three calls may raise a message.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.lvFiles));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // The focus moves to the preset list when the window first becomes active and when it comes
  // back from another window of the program, never when the user returns from another
  // application or a menu closes.
  void activationFromTheProgramsOwnWindowsOnly() {
    shell::Windows w = shell::CreateWindows();
    shell::TForm1& form = *w.form1;
    shell::ShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The first activation after ShowMainWindow already puts the focus on the preset list.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.bsSkinOfficeComboBox1));

    form.lvFiles->setFocus();
    emit qGuiApp->focusWindowChanged(nullptr);              // another application took the focus...
    emit qGuiApp->focusWindowChanged(form.windowHandle());  // ...and gave it back
    // A return from a null focus window counts as coming back from another application, so the job
    // list keeps the focus.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.lvFiles));

    // A window flagged Qt::Popup plays the part of a menu; going from it back to the form must not
    // move the focus either.
    QWindow menu;
    menu.setFlags(Qt::Popup);
    emit qGuiApp->focusWindowChanged(&menu);
    emit qGuiApp->focusWindowChanged(form.windowHandle());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.lvFiles));

    // The about box really opens and closes over the window.
    QTimer::singleShot(0, w.form2.get(), [&w] { w.form2->bsSkinButton1->click(); });
    form.N5Click();
    form.activateWindow();  // as the window manager does when a dialog closes
    // Activation arrives through the event loop, so the check retries until the focus lands on the
    // preset list.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.bsSkinOfficeComboBox1));
  }

  // An open rename editor keeps its focus, and stays open, across a visit to another application.
  void renameEditorKeepsTheFocusAcrossAnotherApplication() {
    shell::Windows w = shell::CreateWindows();
    shell::TForm1& form = *w.form1;
    shell::ShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The rename editor starts hidden, so it is shown before it takes the focus.
    form.edt->show();
    form.edt->setFocus();
    emit qGuiApp->focusWindowChanged(nullptr);
    emit qGuiApp->focusWindowChanged(form.windowHandle());
    QVERIFY(form.edt->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.edt));
  }

  // The frame offers close and minimize only, shows no icon and starts centred on its screen.
  void frameButtonsIconAndPlace() {
    shell::Windows w = shell::CreateWindows();
    shell::TForm1& form = *w.form1;
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowIcon().isNull());
    shell::ShowMainWindow(w);
    // Placed before the first show, when the frame's size is not known yet: the window's own size counts.
    QCOMPARE(form.pos(), shell::CentredTopLeft(form.size(), form.screen()->availableGeometry()));
  }

  void centredTopLeft_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("topLeft");
    // (1920 - 839) / 2 is 540.5 and (1080 - 522) / 2 is 279, so the half is dropped: x 540, y 279.
    QTest::newRow("full HD") << QSize(839, 522) << QRect(0, 0, 1920, 1080) << QPoint(540, 279);
    // The screen's own offset is added: y is 27 + (741 - 522) / 2 = 136.5, kept as 136, and x is
    // (1366 - 839) / 2, kept as 263.
    QTest::newRow("under a top panel") << QSize(839, 522) << QRect(0, 27, 1366, 741) << QPoint(263, 136);
    // x is 1920 + (1280 - 839) / 2 = 2140 once the half is dropped, and y is (1024 - 522) / 2 =
    // 251.
    QTest::newRow("second screen") << QSize(839, 522) << QRect(1920, 0, 1280, 1024) << QPoint(2140, 251);
    // Both centred offsets would be negative here (800 - 839 and 480 - 522), and the expected
    // point is the screen's top-left instead.
    QTest::newRow("screen smaller than the window") << QSize(839, 522) << QRect(0, 0, 800, 480) << QPoint(0, 0);
  }
  void centredTopLeft() {
    QFETCH(QSize, window);
    QFETCH(QRect, screen);
    QFETCH(QPoint, topLeft);
    QCOMPARE(shell::CentredTopLeft(window, screen), topLeft);
  }

  // Titles read exactly as the program gives them: nothing is appended to any window's title.
  void titlesAreExact() {
    shell::PrepareApplication(*qApp);
    // Without a display name of its own the platform appends nothing to a title.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    shell::Windows w = shell::CreateWindows();
    shell::TForm1& form = *w.form1;
    QCOMPARE(form.windowTitle(), QString("ZantivWMA WAV音频转换器"));
    QCOMPARE(w.form2->windowTitle(), QString("关于软件"));
    QCOMPARE(w.form5->windowTitle(), QString("选项"));
    // The four choosers open in this order: output folder, one file, several files, a whole
    // folder; each add must report itself over through AddOver before the next one starts.
    form.bsSkinButton5Click();
    form.btnAddClick();
    QVERIFY(testsupport::AddOver(form));
    form.Button8Click();
    QVERIFY(testsupport::AddOver(form));
    form.Button12Click();
    QVERIFY(testsupport::AddOver(form));
    QCOMPARE(dialogs_->titles, QStringList({"选择输出目录", "打开文件", "打开文件", "选择目录"}));
  }

  // Each open dialog starts in the home folder, then where its own last file was; the folder
  // dialogs start at the folder last confirmed in them (nothing yet: the dialog's root).
  void choosersStartWhereTheyShould() {
    shell::TForm1 form;
    const QString a = paths_->root() + "/a", b = paths_->root() + "/b";
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    QVERIFY(testsupport::WriteAll(a + "/one.txt", "x"));
    QVERIFY(testsupport::WriteAll(b + "/two.txt", "x"));
    // Only one answer is prepared, so the second btnAddClick gets none and counts as cancelled.
    dialogs_->openFileAnswers = {a + "/one.txt"};
    form.btnAddClick();
    QVERIFY(testsupport::AddOver(form));
    form.btnAddClick();  // cancelled
    QVERIFY(testsupport::AddOver(form));
    dialogs_->openFilesAnswers = {{b + "/two.txt"}};
    form.Button8Click();
    QVERIFY(testsupport::AddOver(form));
    form.Button8Click();
    QVERIFY(testsupport::AddOver(form));
    // Each open dialog keeps its own last folder: the single-file chooser starts at home and then
    // at a, the multi-file one at home and then at b, and the cancelled second call still opens at
    // a.
    QCOMPARE(dialogs_->openStartFolders, QStringList({paths_->home(), a, paths_->home(), b}));
    form.Button12Click();
    QVERIFY(testsupport::AddOver(form));
    form.bsSkinButton5Click();
    // Neither folder chooser has had a folder confirmed yet, so both start with an empty
    // directory.
    QCOMPARE(dialogs_->folderStartDirs, QStringList({QString(), QString()}));
  }

  // The category and preset drop-downs show four entries at a time, the parameter lists eight.
  void dropDownsShowTheirRowCount() {
    shell::TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.bsSkinOfficeComboBox2->setItemIndex(3);  // "常用音频": 13 presets
    QCOMPARE(VisibleRows(form.bsSkinOfficeComboBox2), 4);
    QCOMPARE(VisibleRows(form.bsSkinOfficeComboBox1), 4);
    form.bsSkinOfficeComboBox2->setItemIndex(4);  // a video category: all six lists filled
    form.bsSkinPageControl1->setCurrentIndex(1);
    bool longList = false;
    for (auto p : {optionlists::OptionParameter::FrameSize, optionlists::OptionParameter::VideoBitrate,
                   optionlists::OptionParameter::FrameRate, optionlists::OptionParameter::AudioBitrate,
                   optionlists::OptionParameter::SampleRate, optionlists::OptionParameter::AspectMode}) {
      platform::TextListBox* list = form.presets().parameterList(p);
      // At least one list must hold more than eight entries, or the cap of eight would never be
      // exercised.
      longList = longList || list->count() > 8;
      // A shorter list shows all its entries; a longer one shows exactly eight.
      QCOMPARE(VisibleRows(list), std::min(8, list->count()));
    }
    QVERIFY(longList);
  }

  void clickingTheFolderBoxFocusesTheJobList() {
    shell::TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // A click on the output folder box must leave the focus on the job list rather than on the
    // box.
    QTest::mouseClick(form.Video_OutPut_Folder_Edit, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.lvFiles));
  }

  // Qt's own buttons speak Chinese once the application is prepared.
  void standardButtonsSpeakChinese() {
    // Preparing the application is what switches Qt's standard button texts, as the two captions
    // below show.
    shell::PrepareApplication(*qApp);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QString("确定"));
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
  }

  void exitClosesTheWindow() {
    shell::Windows w = shell::CreateWindows();
    shell::ShowMainWindow(w);
    QVERIFY(w.form1->isVisible());
    // N4 is the exit entry: triggering it hides the window and leaves it marked as closing.
    w.form1->N4->trigger();
    QVERIFY(!w.form1->isVisible());
    QVERIFY(w.form1->closing());
  }

 private:
  // Owned here so that init and cleanup bound each fake's life to one test function; the tests
  // read dialogs_ and desktop_ to see what was asked and opened.
  std::unique_ptr<testsupport::TempProgramPaths> paths_;
  std::unique_ptr<testsupport::FakeDialogs> dialogs_;
  std::unique_ptr<testsupport::FakeDesktop> desktop_;
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
