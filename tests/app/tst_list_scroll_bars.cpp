// The opened drop-down lists of the main window, in every skin: each shows the entries it is set
// to show, and a scroll bar whenever it holds more, drawn plainly and working under the mouse.
#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QtTest>

#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/SkinStore.h"
#include "shell/TForm1.h"
#include "support/Pixels.h"
#include "support/WindowFixture.h"

namespace {

// The category whose first preset fills the parameter lists with both long and short lists.
constexpr int kSmartphones = 10;

// How many entries the opened list shows whole.
int WholeEntries(const QAbstractItemView* view) {
  int rows = 0;
  for (int r = 0; r < view->model()->rowCount(); ++r) {
    const QRect item = view->visualRect(view->model()->index(r, 0));
    if (item.height() > 0 && item.top() >= 0 && item.bottom() < view->viewport()->height()) ++rows;
  }
  return rows;
}

// Where `w` lies in its window, and the window's picture.
QRect InWindow(const QWidget* w, const QRect& r) { return QRect(w->mapTo(w->window(), r.topLeft()), r.size()); }

}  // namespace

class TestListScrollBars : public QObject {
  Q_OBJECT
 private slots:
  // A list that holds more than it shows opens with a scroll bar whose handle stands out from
  // the list (3:1); dragging the handle down to the end by the mouse brings the last entry into
  // view, and a click picks it. A list that holds no more than it shows has no bar.
  void scrollBarWhenTheListHoldsMore_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("holdsMore");
    const QList<std::pair<const char*, bool>> lists = {{"bsSkinOfficeComboBox2", true},  // 18 categories
                                                       {"bsSkinOfficeComboBox1", true},  // 16 presets
                                                       {"bsSkinComboBox1", true},        // 27 frame sizes
                                                       {"bsSkinComboBox2", true},        // 11 video bitrates
                                                       {"bsSkinComboBox9", true},        // 10 frame rates
                                                       {"bsSkinComboBox3", false},       // 5 audio bitrates
                                                       {"bsSkinComboBox10", false},      // 4 sample rates
                                                       {"bsSkinComboBox4", false}};      // 5 aspect modes
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      for (const auto& [name, more] : lists)
        QTest::newRow(qPrintable(QString("%1 %2").arg(shell::SkinStore::Names()[i], name))) << i << name << more;
    }
  }
  void scrollBarWhenTheListHoldsMore() {
    QFETCH(int, skin);
    QFETCH(QString, list);
    QFETCH(bool, holdsMore);
    testsupport::WindowFixture f;
    shell::TForm1& main = *f.windows.form1;
    main.settings().bsSkinData1.SetSkinIndex(skin);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.bsSkinOfficeComboBox2->setItemIndex(kSmartphones);
    auto* box = main.findChild<QComboBox*>(list);
    QVERIFY(box);
    main.bsSkinPageControl1->setCurrentIndex(qobject_cast<platform::TextListBox*>(box) ? 1 : 0);
    QCOMPARE(box->count() > box->maxVisibleItems(), holdsMore);

    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(WholeEntries(view), std::min(box->count(), box->maxVisibleItems()));
    QScrollBar* bar = view->verticalScrollBar();
    if (!holdsMore) {
      QVERIFY(!bar->isVisible());
      box->hidePopup();
      return;
    }
    QVERIFY(bar->isVisible());
    // The categories' names fit their entries just so: the bar does not take its room from them.
    if (list == "bsSkinOfficeComboBox2") QVERIFY(view->viewport()->width() >= box->width() - 2);

    // Drawn: the handle stands out from the list's own ground.
    const QImage shot = view->window()->grab().toImage();
    const QColor ground = testsupport::ModeColour(shot, InWindow(view->viewport(), view->viewport()->rect()));
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.pageStep = bar->pageStep();
    opt.singleStep = bar->singleStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    QVERIFY2(handle.height() >= 12, qPrintable(QString::number(handle.height())));
    const QRect handleShown = InWindow(bar, handle.adjusted(3, 3, -3, -3));
    const QColor handleColour = testsupport::ModeColour(shot, handleShown);
    QVERIFY2(testsupport::Contrast(handleColour, ground) >= 3.0,
             qPrintable(QString("handle %1 on %2").arg(handleColour.name(), ground.name())));
    QVERIFY(testsupport::PixelsUnlike(shot, handleShown, ground, 60) == handleShown.width() * handleShown.height());

    // Working: the handle dragged to the bottom shows the last entry, and a click picks it.
    QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(bar, QPoint(handle.center().x(), bar->height() - 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(handle.center().x(), bar->height() - 1));
    QCOMPARE(bar->value(), bar->maximum());
    const QModelIndex last = view->model()->index(box->count() - 1, 0);
    const QRect lastEntry = view->visualRect(last);
    QVERIFY(view->viewport()->rect().contains(lastEntry));
    QTest::mouseMove(view->viewport(), lastEntry.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, lastEntry.center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), box->count() - 1);
  }

  // The category and preset lists keep their own look in every skin, their scroll bar included.
  void pictureListBarsKeepTheirOwnLook() {
    testsupport::WindowFixture f;
    shell::TForm1& main = *f.windows.form1;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QImage first;
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      main.settings().bsSkinData1.SetSkinIndex(i);
      QTest::mouseClick(main.bsSkinOfficeComboBox2, Qt::LeftButton);
      QScrollBar* bar = main.bsSkinOfficeComboBox2->view()->verticalScrollBar();
      QTRY_VERIFY(bar->isVisible());
      const QImage shot = bar->grab().toImage();
      main.bsSkinOfficeComboBox2->hidePopup();
      if (i == 0) first = shot;
      QVERIFY2(shot == first, qPrintable(shell::SkinStore::Names()[i]));
    }
  }
};

QTEST_MAIN(TestListScrollBars)
#include "tst_list_scroll_bars.moc"
