// Where the keyboard is: every control the Tab key stops at, in the main window and the options
// dialog, shows plainly that it holds the focus, in every skin, judged on the windows' own pixels.
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "shell/Application.h"
#include "shell/SkinStore.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/Pixels.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

// The Tab stops of each page, in Tab order, with one row in the list.
const QStringList kShared = {"bsSkinMenuSpeedButton1", "bsSkinButton2",  "bsSkinButton19", "bsSkinButton13",
                             "bsSkinButton14",         "bsSkinButton15", "bsSkinButton16", "bsSkinButton22",
                             "bsSkinButton23",         "lvFiles",        "bsSkinButton7",  "bsSkinButton8",
                             "bsSkinButton4",          "bsSkinButton3",  "bsSkinButton21", "qt_tabwidget_tabbar"};
const QStringList kGeneralPage =
    kShared + QStringList{"bsSkinOfficeComboBox2", "bsSkinOfficeComboBox1", "bsSkinButton5", "bsSkinButton6"};
const QStringList kAdvancedPage = kShared + QStringList{"bsSkinComboBox1", "bsSkinComboBox2",  "bsSkinComboBox9",
                                                        "bsSkinComboBox3", "bsSkinComboBox10", "bsSkinComboBox4"};

// The names of the Tab stops of `window`, from the one after `start` round to `start`.
QStringList TabChain(QWidget* start) {
  start->setFocus(Qt::TabFocusReason);
  QStringList names;
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    names << QApplication::focusWidget()->objectName();
    if (QApplication::focusWidget() == start) break;
  }
  return names;
}

// The least area a focus mark around `size` must change: nine tenths of a frame two pixels
// thick, the rest left to rounded corners and to text the frame touches.
int PlainMarkArea(const QSize& size) { return (4 * (size.width() + size.height()) - 16) * 9 / 10; }

// The part of the window a stop's focus speaks for: the current row of the list, the current
// tab of the tab bar, else the whole control. In the window's coordinates.
QRect MarkedPart(QWidget* stop, const QWidget* window) {
  if (auto* list = qobject_cast<platform::JobListView*>(stop)) {
    const int row = list->currentIndex().row();
    QRect r;
    for (int c = 0; c < list->columnCount(); ++c)
      if (!list->isColumnHidden(c)) r |= list->cellRect(row, c);
    r &= list->viewport()->rect();
    return QRect(list->viewport()->mapTo(window, r.topLeft()), r.size());
  }
  if (auto* tabs = qobject_cast<QTabBar*>(stop)) {
    const QRect r = tabs->tabRect(tabs->currentIndex());
    return QRect(tabs->mapTo(window, r.topLeft()), r.size());
  }
  return QRect(stop->mapTo(window, QPoint(0, 0)), stop->size());
}

// Walks the Tab stops of `window` from the last of `expected` round to it again; each stop must
// be the one expected and show its focus plainly against `unfocused`.
void WalkStops(QWidget& window, const QImage& unfocused, const QStringList& expected) {
  window.findChild<QWidget*>(expected.last())->setFocus(Qt::TabFocusReason);
  QStringList walked, unmarked;
  for (int i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* stop = QApplication::focusWidget();
    QVERIFY(stop);
    walked << stop->objectName();
    const QImage focused = window.grab().toImage();
    const QRect part = MarkedPart(stop, &window);
    const int marked = testsupport::PixelsContrasting(focused, unfocused, part.adjusted(-3, -3, 3, 3), 3.0);
    const int needed = PlainMarkArea(part.size());
    if (marked < needed) unmarked << QString("%1 (%2 of %3)").arg(stop->objectName()).arg(marked).arg(needed);
  }
  QCOMPARE(walked, expected);
  QVERIFY2(unmarked.isEmpty(), qPrintable("no plain focus mark: " + unmarked.join(", ")));
}

}  // namespace

class TestFocusMarks : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  QString clip_;

 private slots:
  void initTestCase() {
    clip_ = media_.filePath("clip.mp4");
    QString error;
    QVERIFY2(testsupport::MakeClip(clip_, 1, 160, 120, "25", true, &error), qPrintable(error));
  }

  // Tab walks the stops of each page in order; each stop, reached by Tab, changes about a
  // two-pixel frame's worth of its pixels with clear contrast (3:1 against the same pixels
  // unfocused). A row in the list enables every stop that needs one.
  void everyTabStopShowsItsFocus_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<int>("page");
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      for (int page : {0, 1})
        QTest::newRow(qPrintable(QString("%1, page %2").arg(shell::SkinStore::Names()[i]).arg(page + 1))) << i << page;
    }
  }
  void everyTabStopShowsItsFocus() {
    QFETCH(int, skin);
    QFETCH(int, page);
    testsupport::WindowFixture f;
    shell::TForm1& main = *f.windows.form1;
    main.settings().bsSkinData1.SetSkinIndex(skin);
    shell::ShowMainWindow(f.windows);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.bsSkinOfficeComboBox2->setItemIndex(5);  // a video category: all six parameter lists take the focus
    f.dialogs.openFilesAnswers.push_back({clip_});
    main.Button8Click();
    QVERIFY(testsupport::AddOver(main));
    QCOMPARE(main.lvFiles->rowCountValue(), 1);
    main.lvFiles->setItemIndex(0);
    main.bsSkinPageControl1->setCurrentIndex(page);
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
    QTRY_VERIFY(!QApplication::focusWidget());
    const QImage unfocused = main.grab().toImage();

    WalkStops(main, unfocused, page == 0 ? kGeneralPage : kAdvancedPage);
  }

  // The options dialog's stops likewise, on both its pages: the option buttons, the list, the check
  // boxes, the tab bar and the dialog's buttons.
  void optionsDialogStopsShowTheirFocus_data() { everyTabStopShowsItsFocus_data(); }
  void optionsDialogStopsShowTheirFocus() {
    QFETCH(int, skin);
    QFETCH(int, page);
    testsupport::WindowFixture f;
    f.windows.form1->settings().bsSkinData1.SetSkinIndex(skin);
    shell::TForm5& options = *f.windows.form5;
    options.show();
    QVERIFY(QTest::qWaitForWindowActive(&options));
    options.bsSkinPageControl1->setCurrentIndex(page);
    const QStringList stops = TabChain(options.bsSkinButton1);
    for (const char* name : {"qt_tabwidget_tabbar", "bsSkinButton6", "bsSkinButton1"}) QVERIFY(stops.contains(name));
    QVERIFY(stops.contains(page == 0 ? "bsSkinCheckRadioBox9" : "bsSkinCheckRadioBox3"));
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
    QTRY_VERIFY(!QApplication::focusWidget());
    WalkStops(options, options.grab().toImage(), stops);
  }
};

QTEST_MAIN(TestFocusMarks)
#include "tst_focus_marks.moc"
