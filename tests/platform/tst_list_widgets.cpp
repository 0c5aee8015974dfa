/*
 * Qt Test cases for four list widgets that drive each one through code calls, synthetic key, wheel
 * and mouse events and directly emitted activated signals, then count what it reports with signal
 * spies or recording lambdas. The picture list reports every selection, the text list only a
 * change of the shown text, the slider press and release with any button, and the job list a lost
 * row before a gained one. Every slot builds its own widget, and the one slot that changes the
 * application style sheet resets it.
 */
#include <QSignalSpy>
#include <QtTest>

#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "platform/TextListBox.h"

namespace {

// Adds n entries with distinct titles and captions that all share image index 3, so n=4 gives
// "title 0" to "title 3".
void Fill(platform::PictureListBox& box, int n) {
  for (int i = 0; i < n; ++i) box.addItem({QString("title %1").arg(i), QString("caption %1").arg(i), 3});
}

void Fill(platform::TextListBox& box, const QStringList& texts) {
  for (const QString& t : texts) box.addItemText(t);
}

// Sends one vertical wheel step at local point (5,5): in the tests a delta of 120 moves the
// selection one row toward the start (3 to 2), and -120 moves it toward the end.
void Wheel(QWidget* w, int delta) {
  QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  // sendEvent delivers at once, so the counts can be checked on the next line without running the
  // event loop.
  QApplication::sendEvent(w, &e);
}

}  // namespace

class TestListWidgets : public QObject {
  Q_OBJECT
 private slots:
  // The picture list: every selection from code and every explicit pick is reported, the
  // same position included; steps that do not move, filling and clearing are not.
  void pictureListReportsEverySelection() {
    platform::PictureListBox box;
    QSignalSpy clicked(&box, &platform::PictureListBox::clicked);
    QSignalSpy changed(&box, &platform::PictureListBox::changed);
    QStringList order;
    // These lambdas record the order of the two signals, which the spies alone cannot show;
    // clicked must come first.
    connect(&box, &platform::PictureListBox::clicked, [&] { order << "click"; });
    connect(&box, &platform::PictureListBox::changed, [&] { order << "change"; });

    Fill(box, 4);
    QCOMPARE(changed.count(), 0);
    box.setItemIndex(0);
    // Selecting the same index again still reports, unlike the text list.
    box.setItemIndex(0);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(order, QStringList({"click", "change", "click", "change"}));

    // Emitting activated stands in for a pick from the opened drop-down without showing the popup.
    emit box.activated(0);  // the user picks the entry already shown in the drop-down
    QCOMPARE(changed.count(), 3);

    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Up);  // stays on the first entry
    QCOMPARE(changed.count(), 3);
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.itemIndex(), 1);
    QCOMPARE(changed.count(), 4);
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(box.itemIndex(), 3);
    QCOMPARE(changed.count(), 5);
    // The box is on index 3, the last of four, so a step toward the end has nowhere to go.
    Wheel(&box, -120);  // already on the last entry
    QCOMPARE(changed.count(), 5);
    Wheel(&box, 120);
    QCOMPARE(box.itemIndex(), 2);
    QCOMPARE(changed.count(), 6);

    box.clearItems();
    QCOMPARE(changed.count(), 6);
    // After clearing, item(0) still answers, with an empty title.
    QCOMPARE(box.item(0).title, QString());
  }

  void pictureListKeepsItsItems() {
    platform::PictureListBox box;
    box.addItem({"高清晰WMA音频格式(*.wma)", "WMA音频格式，可以转换高清晰的微软WMA音频格式", 28});
    QCOMPARE(box.item(0).title, QString("高清晰WMA音频格式(*.wma)"));
    QCOMPARE(box.item(0).caption, QString("WMA音频格式，可以转换高清晰的微软WMA音频格式"));
    QCOMPARE(box.item(0).imageIndex, 28);
    QCOMPARE(box.maxVisibleItems(), 4);
  }

  // The look is the list's own: an application-wide style sheet does not restyle it.
  void pictureListIgnoresTheSkin() {
    platform::PictureListBox box;
    Fill(box, 2);
    box.setItemIndex(0);
    // A fixed size keeps the two grabs the same dimensions, so QCOMPARE compares pixels rather
    // than sizes.
    box.resize(200, 51);
    const QImage before = box.grab().toImage();
    qApp->setStyleSheet("QComboBox { background: #00ff00; color: #ff0000; }");
    // Re-polishing applies the new sheet now, so the second grab would show the colours if the box
    // accepted them.
    box.style()->unpolish(&box);
    box.style()->polish(&box);
    const QImage after = box.grab().toImage();
    // The sheet is reset before the compare, because a failing QCOMPARE returns early and would
    // leave the colours for later tests.
    qApp->setStyleSheet(QString());
    QCOMPARE(after, before);
  }

  // The text list: reports only a change of the shown text, by code or by the user.
  void textListReportsOnlyTextChanges() {
    platform::TextListBox box;
    QSignalSpy changed(&box, &platform::TextListBox::changed);
    // Index 0 and index 2 hold the same text, so a move between them shows whether position or
    // text decides a report.
    Fill(box, {"320*240", "640*480", "320*240"});
    QCOMPARE(changed.count(), 0);
    box.setItemIndex(0);
    QCOMPARE(changed.count(), 1);
    box.setItemIndex(0);
    QCOMPARE(changed.count(), 1);
    box.setItemIndex(2);  // another position, same text
    QCOMPARE(changed.count(), 1);
    // The position still moves even though nothing is reported.
    QCOMPARE(box.itemIndex(), 2);
    emit box.activated(1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.shownText(), QString("640*480"));
    emit box.activated(1);  // the user picks what is shown
    QCOMPARE(changed.count(), 2);
  }

  void textListKeepsItsTextWhenEmptied() {
    platform::TextListBox box;
    QSignalSpy changed(&box, &platform::TextListBox::changed);
    Fill(box, {"768 kbps", "1000 kbps"});
    box.setItemIndex(1);
    // Emptying keeps the last shown text, "1000 kbps", and reports nothing; the single count is
    // from setItemIndex(1).
    box.clearItems();
    QCOMPARE(box.count(), 0);
    QCOMPARE(box.shownText(), QString("1000 kbps"));
    QCOMPARE(changed.count(), 1);
    box.setItemIndex(0);  // nothing to select in an emptied list
    // -1 is ignored as well, so the shown text survives.
    box.setItemIndex(-1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.shownText(), QString("1000 kbps"));
    Fill(box, {"512 kbps", "1000 kbps"});
    QCOMPARE(changed.count(), 1);
    box.setItemIndex(1);  // refilled, same text selected: nothing to report
    QCOMPARE(changed.count(), 1);
    box.setItemIndex(0);
    QCOMPARE(changed.count(), 2);
  }

  void textListKeySteps() {
    platform::TextListBox box;
    QSignalSpy changed(&box, &platform::TextListBox::changed);
    Fill(box, {"a", "b"});
    box.setItemIndex(0);
    box.setFocus();
    // The count of 1 comes from setItemIndex(0); Up on the first entry adds nothing.
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(changed.count(), 1);
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.shownText(), QString("b"));
    // "b" is the last entry, so a step toward the end changes nothing.
    Wheel(&box, -120);
    QCOMPARE(changed.count(), 2);
  }

  void sliderReportsPressAndReleaseAnywhere() {
    platform::PositionSlider slider;
    // With a width of 241 and a maximum of 241, one pixel is about one unit, so x=200 should land
    // above 150 and x=30 below 60; the loose bounds leave room for the groove margins.
    slider.resize(241, 20);
    slider.setMaxValue(241);
    QSignalSpy pressed(&slider, &platform::PositionSlider::mousePressed);
    QSignalSpy released(&slider, &platform::PositionSlider::mouseReleased);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 0);
    QVERIFY2(slider.value() > 150, qPrintable(QString::number(slider.value())));
    // The release is far from the press point and still moves the knob there.
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    QCOMPARE(released.count(), 1);
    QVERIFY(slider.value() < 60);
    // The right button is reported too, but leaves the knob where it is.
    const int before = slider.value();
    QTest::mousePress(&slider, Qt::RightButton, Qt::NoModifier, QPoint(220, 10));
    QTest::mouseRelease(&slider, Qt::RightButton, Qt::NoModifier, QPoint(220, 10));
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(released.count(), 2);
    QCOMPARE(slider.value(), before);
  }

  void jobListLayout() {
    platform::JobListView list;
    // Of the 25 columns only 0 to 4, 6 and 7 stay visible, so for example c=5 is hidden, c=6 is
    // shown and c=8 is hidden.
    QCOMPARE(list.columnCount(), 25);
    for (int c = 0; c < 25; ++c) {
      const bool hidden = c == 5 || c >= 8;
      QVERIFY2(list.isColumnHidden(c) == hidden, qPrintable(QString::number(c)));
    }
    QVERIFY(list.showGrid());
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
  }

  // One notification for the row that loses the selection, then one for the row that gains it.
  void jobListReportsLosingThenGainingRow() {
    platform::JobListView list;
    QList<QPair<int, bool>> events;
    connect(&list, &platform::JobListView::itemSelected, [&](int row, bool on) { events << qMakePair(row, on); });
    for (int i = 0; i < 3; ++i) list.appendRow({QString("/in/%1.avi").arg(i)});
    // Appending rows selects nothing.
    QCOMPARE(list.itemIndex(), -1);
    list.setItemIndex(2);
    QCOMPARE(events, (QList<QPair<int, bool>>{{2, true}}));
    events.clear();
    list.setItemIndex(0);
    // The lost row is reported before the gained one.
    QCOMPARE(events, (QList<QPair<int, bool>>{{2, false}, {0, true}}));
    events.clear();
    // -1 clears the selection, so only a loss is reported.
    list.setItemIndex(-1);
    QCOMPARE(events, (QList<QPair<int, bool>>{{0, false}}));
    QCOMPARE(list.itemIndex(), -1);
  }

  void jobListCells() {
    platform::JobListView list;
    QStringList cells;
    for (int c = 0; c < 25; ++c) cells << QString::number(c);
    // appendRow returns the index of the new row, here 0.
    const int row = list.appendRow(cells);
    QCOMPARE(list.rowCells(row), cells);
    list.setCell(row, 24, "NTSC");
    QCOMPARE(list.cell(row, 24), QString("NTSC"));
    // A row given fewer cells than columns has its remaining cells empty.
    list.appendRow({"only the path"});
    QCOMPARE(list.cell(1, 0), QString("only the path"));
    QCOMPARE(list.cell(1, 24), QString());
  }
};

// QTEST_MAIN creates the application object and runs every private slot; the .moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestListWidgets)
#include "tst_list_widgets.moc"
