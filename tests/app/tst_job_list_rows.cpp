// Removing, clearing, moving and renaming job-list rows through the real main window and
// engine: task numbers, the engine's tasks, the rows' records, selection and enabled states.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "shell/Application.h"
#include "shell/SkinStore.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/Pixels.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

QStringList Column(const platform::JobListView& list, int column) {
  QStringList cells;
  for (int r = 0; r < list.rowCountValue(); ++r) cells << list.cell(r, column);
  return cells;
}

// The columns of `image` inside `area` that hold a pixel unlike `background`: first and last.
std::pair<int, int> InkColumns(const QImage& image, const QRect& area, const QColor& background) {
  int first = -1, last = -1;
  for (int x = area.left(); x <= area.right(); ++x) {
    if (testsupport::PixelsUnlike(image, QRect(x, area.top(), 1, area.height()), background, 80) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

// The rows of `image` inside `area` that hold a pixel unlike `background`: first and last.
std::pair<int, int> InkRows(const QImage& image, const QRect& area, const QColor& background) {
  int first = -1, last = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    if (testsupport::PixelsUnlike(image, QRect(area.left(), y, area.width(), 1), background, 80) == 0) continue;
    if (first < 0) first = y;
    last = y;
  }
  return {first, last};
}

}  // namespace

class TestJobListRows : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  QString clip_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  testsupport::TempProgramPaths* paths_ = nullptr;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  shell::Windows* windows_ = nullptr;
  shell::TForm1* f_ = nullptr;

  QString media(const QString& name) const { return media_.filePath(name); }
  // The base names of the rows' input files, top to bottom.
  QStringList rowFiles() const {
    QStringList names;
    for (const QString& p : Column(*f_->lvFiles, joblist::kColInputFile)) names << QFileInfo(p).completeBaseName();
    return names;
  }
  // The base names of the engine's tasks' files, in task order.
  QStringList taskFiles() const {
    QStringList names;
    for (int t = 0; t < f_->FFVCL->TaskCount(); ++t)
      names << QFileInfo(QString::fromStdString(f_->FFVCL->TaskInput(t)->FileName)).completeBaseName();
    return names;
  }
  // The base names of the rows' records, in row order.
  QStringList recordFiles() const {
    QStringList names;
    for (const joblist::JobSlot& s : f_->jobList().jobSlots())
      names << QFileInfo(QString::fromStdString(s.IO1.FileName)).completeBaseName();
    return names;
  }
  // Adds the named copies of the clip so that the rows show them in the order given.
  void addRows(const QStringList& names) {
    QStringList chosen;
    for (const QString& n : names) chosen.prepend(media(n + ".mp4"));
    dialogs_->openFilesAnswers.push_back(chosen);
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
  }
  QString rowCommands() const { return testsupport::RowCommandStates(*f_); }
  // Names longer than the output-name column: ordinary ones, and one longer than the list is wide.
  static QStringList longNames() {
    return {"oa4_launch_1_recording_2024_05", QStringLiteral("夏季旅行视频_海边日落_家人合影_第三段"),
            QString("holiday_clip_").repeated(9)};
  }

 private slots:
  void initTestCase() {
    clip_ = media("clip.mp4");
    QString error;
    QVERIFY2(testsupport::MakeClip(clip_, 1, 160, 120, "25", true, &error), qPrintable(error));
    for (const char* n : {"a", "b", "c", "d"}) QVERIFY(QFile::copy(clip_, media(QString(n) + ".mp4")));
    for (const QString& n : longNames()) QVERIFY(QFile::copy(clip_, media(n + ".mp4")));
  }

  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    paths_ = &fixture_->paths;
    dialogs_ = &fixture_->dialogs;
    windows_ = &fixture_->windows;
    f_ = windows_->form1.get();
  }
  void cleanup() { fixture_.reset(); }

  void removeTakesTheRowsOwnTask_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("first") << 0 << QStringList({"b", "c", "d"});
    QTest::newRow("second") << 1 << QStringList({"a", "c", "d"});
    QTest::newRow("last") << 3 << QStringList({"a", "b", "c"});
  }
  void removeTakesTheRowsOwnTask() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    addRows({"a", "b", "c", "d"});
    QCOMPARE(Column(*f_->lvFiles, joblist::kColTaskNumber), QStringList({"1", "2", "3", "4"}));
    f_->lvFiles->setItemIndex(row);
    f_->bsSkinButton7->click();
    QCOMPARE(rowFiles(), left);
    QCOMPARE(taskFiles(), left);
    QCOMPARE(recordFiles(), left);
    QCOMPARE(Column(*f_->lvFiles, joblist::kColTaskNumber), QStringList({"1", "2", "3"}));
    QCOMPARE(f_->lvFiles->itemIndex(), 0);
    QCOMPARE(rowCommands(), QString("11111111"));
    QVERIFY(!f_->bsSkinPanel5->isVisibleTo(f_));
  }

  void removeWithoutSelectionOnlyTells() {
    addRows({"a", "b"});
    f_->lvFiles->setItemIndex(-1);
    f_->N9->trigger();
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, QString("请先选择您需要删除的项目！"));
    QCOMPARE(dialogs_->messages[0].caption, QString("提示"));
    QCOMPARE(rowFiles(), QStringList({"a", "b"}));
    QCOMPARE(taskFiles(), QStringList({"a", "b"}));
  }

  void removingTheLastRowEmptiesTheList() {
    addRows({"a"});
    f_->bsSkinSlider1->setValue(40);
    f_->bsSkinButton7Click();
    QCOMPARE(f_->lvFiles->rowCountValue(), 0);
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    QVERIFY(f_->jobList().jobSlots().empty());
    QVERIFY(f_->bsSkinPanel5->isVisibleTo(f_));
    QCOMPARE(f_->bsSkinSlider1->value(), 0);
    QCOMPARE(rowCommands(), QString("00000000"));
    QVERIFY(f_->bsSkinMenuSpeedButton1->isEnabled());
    QVERIFY(f_->bsSkinButton3->isEnabled());
    QVERIFY(f_->bsSkinButton4->isEnabled());
  }

  // After a run the engine's tasks were rebuilt from the rows and emptied again, so the rows'
  // numbers name tasks that are not theirs. A removal then takes no task of another file.
  void removeWithStaleNumbersTakesNoOtherTask() {
    addRows({"a", "b", "c"});
    // A run rebuilds the tasks (without the add's marks) and its end clears them.
    QVERIFY(f_->FFVCL->ClearTasks());
    // A later add numbers its row 1, as a's row still is.
    addRows({"d"});
    QCOMPARE(Column(*f_->lvFiles, joblist::kColTaskNumber), QStringList({"1", "2", "3", "1"}));
    QCOMPARE(taskFiles(), QStringList({"d"}));
    f_->lvFiles->setItemIndex(0);
    f_->btnRemoveClick();
    QCOMPARE(rowFiles(), QStringList({"b", "c", "d"}));
    QCOMPARE(taskFiles(), QStringList({"d"}));
    QCOMPARE(recordFiles(), QStringList({"b", "c", "d"}));
    // d's own task goes with its row.
    f_->lvFiles->setItemIndex(2);
    f_->btnRemoveClick();
    QCOMPARE(rowFiles(), QStringList({"b", "c"}));
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    // A task list rebuilt from other records: the row is deleted and no task is touched.
    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    QCOMPARE(f_->FFVCL->AddTask(media("a.mp4").toStdString(), in), 0);
    f_->lvFiles->setItemIndex(0);
    f_->btnRemoveClick();
    QCOMPARE(rowFiles(), QStringList({"c"}));
    QCOMPARE(taskFiles(), QStringList({"a"}));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void clearEmptiesEverythingAndTheNextAddStartsAfresh() {
    addRows({"a", "b", "c"});
    f_->bsSkinSlider1->setValue(40);
    f_->N10->trigger();
    QCOMPARE(f_->lvFiles->rowCountValue(), 0);
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    QVERIFY(f_->jobList().jobSlots().empty());
    QVERIFY(f_->bsSkinPanel5->isVisibleTo(f_));
    QCOMPARE(f_->bsSkinSlider1->value(), 0);
    QCOMPARE(rowCommands(), QString("00000000"));
    QVERIFY(f_->bsSkinMenuSpeedButton1->isEnabled());
    for (QAction* a : {f_->N2, f_->N3, f_->N21, f_->N1111, f_->N2222, f_->N3331}) QVERIFY(a->isEnabled());
    QVERIFY(dialogs_->messages.isEmpty());

    addRows({"d"});
    QCOMPARE(Column(*f_->lvFiles, joblist::kColTaskNumber), QStringList({"1"}));
    QCOMPARE(recordFiles(), QStringList({"d"}));
  }

  void moveExchangesWholeRowsWithTheirRecords_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("up from the middle") << 1 << true << QStringList({"b", "a", "c"}) << 0;
    QTest::newRow("down from the middle") << 1 << false << QStringList({"a", "c", "b"}) << 2;
    QTest::newRow("up on the first") << 0 << true << QStringList({"a", "b", "c"}) << 0;
    QTest::newRow("down on the last") << 2 << false << QStringList({"a", "b", "c"}) << 2;
    QTest::newRow("up without selection") << -1 << true << QStringList({"a", "b", "c"}) << -1;
    QTest::newRow("down without selection") << -1 << false << QStringList({"a", "b", "c"}) << -1;
  }
  void moveExchangesWholeRowsWithTheirRecords() {
    QFETCH(int, selected);
    QFETCH(bool, up);
    QFETCH(QStringList, order);
    QFETCH(int, selectedAfter);
    addRows({"a", "b", "c"});
    f_->lvFiles->setItemIndex(selected);
    // Every cell of a row is distinct, so a cell left behind shows.
    for (int r = 0; r < 3; ++r)
      for (int c : {4, 5, 6, 7}) f_->lvFiles->setCell(r, c, rowFiles()[r] + QString::number(c));
    QList<QStringList> before;
    for (int r = 0; r < 3; ++r) before << f_->lvFiles->rowCells(r);
    const QStringList original = rowFiles();
    (up ? f_->N6 : f_->N7)->trigger();
    QCOMPARE(rowFiles(), order);
    QCOMPARE(recordFiles(), order);
    QCOMPARE(f_->lvFiles->itemIndex(), selectedAfter);
    for (int r = 0; r < 3; ++r) QCOMPARE(f_->lvFiles->rowCells(r), before[original.indexOf(order[r])]);
    // The engine's tasks keep their order: each number travels with its file.
    QCOMPARE(taskFiles(), QStringList({"a", "b", "c"}));
  }

  void moveUpThenDownRestoresTheOrder() {
    addRows({"a", "b", "c"});
    QList<QStringList> before;
    for (int r = 0; r < 3; ++r) before << f_->lvFiles->rowCells(r);
    f_->lvFiles->setItemIndex(2);
    f_->bsSkinButton3->click();
    f_->bsSkinButton4->click();
    for (int r = 0; r < 3; ++r) QCOMPARE(f_->lvFiles->rowCells(r), before[r]);
    QCOMPARE(f_->lvFiles->itemIndex(), 2);
  }

  // A moved row keeps its task: moving c to the top and removing it removes c's task.
  void movedRowRemovesItsOwnTask() {
    addRows({"a", "b", "c"});
    f_->lvFiles->setItemIndex(2);
    f_->bsSkinButton3Click();
    f_->bsSkinButton3Click();
    QCOMPARE(rowFiles(), QStringList({"c", "a", "b"}));
    QCOMPARE(Column(*f_->lvFiles, joblist::kColTaskNumber), QStringList({"3", "1", "2"}));
    f_->btnRemoveClick();
    QCOMPARE(taskFiles(), QStringList({"a", "b"}));
    QCOMPARE(recordFiles(), QStringList({"a", "b"}));
    QCOMPARE(Column(*f_->lvFiles, joblist::kColTaskNumber), QStringList({"1", "2"}));
  }

  void renameCommitsAPlainNameWithThePresetsExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("editorStays");
    QTest::newRow("plain name") << "holiday"
                                << "holiday.wma" << false;
    QTest::newRow("own extension kept") << "song.mp3"
                                        << "song.mp3.wma" << false;
    QTest::newRow("points inside") << "a.b.c"
                                   << "a.b.c.wma" << false;
    QTest::newRow("empty") << ""
                           << "b.wma" << true;
    QTest::newRow("up and out") << "../x"
                                << "b.wma" << true;
    QTest::newRow("into a folder") << "a/b"
                                   << "b.wma" << true;
    QTest::newRow("dot dot") << ".."
                             << "b.wma" << true;
    QTest::newRow("control character") << "x\ty"
                                       << "b.wma" << true;
    QTest::newRow("another row's name") << "a"
                                        << "a_1.wma" << false;
    QTest::newRow("its own name") << "b"
                                  << "b.wma" << false;
  }
  void renameCommitsAPlainNameWithThePresetsExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, cell);
    QFETCH(bool, editorStays);
    addRows({"a", "b"});
    f_->lvFiles->setItemIndex(1);
    f_->bsSkinButton21->click();
    QVERIFY(f_->edt->isVisibleTo(f_));
    QCOMPARE(f_->edt->text(), QString("b"));
    f_->edt->setText(typed);
    f_->edtExit();
    QCOMPARE(Column(*f_->lvFiles, joblist::kColOutputName), QStringList({"a.wma", cell}));
    QCOMPARE(f_->edt->isVisibleTo(f_), editorStays);
    QCOMPARE(QFileInfo(QString::fromStdString(f_->jobList().jobSlots()[1].OO1.FileName)).fileName(), cell);
  }

  // A name that is one of the rows' inputs in the output folder is never an output.
  void renameAvoidsARowsInput() {
    addRows({"a"});
    // Outputs now go to the media folder, where an input is named as a .wma output would be.
    f_->Video_OutPut_Folder_Edit->setText(media_.path());
    QVERIFY(QFile::copy(clip_, media("in.wma")));
    dialogs_->openFilesAnswers.push_back({media("in.wma")});
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Column(*f_->lvFiles, joblist::kColOutputName), QStringList({"a.wma", "in_1.wma"}));
    f_->lvFiles->setItemIndex(0);
    f_->N26->trigger();
    f_->edt->setText("in");
    f_->edtExit();
    // in.wma is an input, in_1.wma the other row's output.
    QCOMPARE(f_->lvFiles->cell(0, joblist::kColOutputName), QString("in_2.wma"));
  }

  // The commit goes to the row the editor was opened on, wherever it has moved and whatever is
  // selected by then; a row that has gone takes nothing.
  void renameCommitsToTheRowItWasOpenedOn() {
    addRows({"a", "b", "c"});
    f_->lvFiles->setCell(2, joblist::kColOutputName, "x.y.z.mkv");
    f_->lvFiles->setItemIndex(2);
    f_->lvFilesDblClick();
    QCOMPARE(f_->edt->text(), QString("x.y.z"));
    f_->bsSkinButton3Click();  // c moves to place 1
    f_->lvFiles->setItemIndex(0);
    f_->edt->setText("moved");
    f_->edtExit();
    QCOMPARE(Column(*f_->lvFiles, joblist::kColOutputName), QStringList({"a.wma", "moved.wma", "b.wma"}));

    f_->lvFiles->setItemIndex(1);
    f_->bsSkinButton21Click();
    f_->btnRemoveClick();
    QVERIFY(!f_->edt->isVisibleTo(f_));
    f_->edt->setText("lost");
    f_->edtExit();
    QCOMPARE(Column(*f_->lvFiles, joblist::kColOutputName), QStringList({"a.wma", "b.wma"}));
  }

  void renameWithoutSelection() {
    addRows({"a"});
    f_->lvFiles->setItemIndex(-1);
    f_->lvFilesDblClick();
    QVERIFY(dialogs_->messages.isEmpty());
    QVERIFY(!f_->edt->isVisibleTo(f_));
    f_->N26Click();
    f_->bsSkinButton21Click();
    QCOMPARE(dialogs_->messages.size(), 2);
    for (const auto& m : dialogs_->messages) {
      QCOMPARE(m.text, QString("请先选中您需要重命名的项目！"));
      QCOMPARE(m.caption, QString("提示"));
    }
    QVERIFY(!f_->edt->isVisibleTo(f_));
  }

  // The list is a list of rows: Tab and Shift+Tab leave it as they leave any other control, and
  // the opposite key brings the focus back, the selected row unchanged.
  void tabLeavesTheList_data() {
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab") << true;
  }
  void tabLeavesTheList() {
    QFETCH(bool, backwards);
    shell::ShowMainWindow(*windows_);
    QVERIFY(QTest::qWaitForWindowActive(f_));
    addRows({"a", "b", "c"});
    QTRY_COMPARE(f_->lvFiles->rowCountValue(), 3);
    f_->lvFiles->setItemIndex(1);
    f_->lvFiles->setFocus();
    QTRY_VERIFY(f_->lvFiles->hasFocus());
    const Qt::KeyboardModifiers there = backwards ? Qt::ShiftModifier : Qt::NoModifier;
    const Qt::KeyboardModifiers back = backwards ? Qt::NoModifier : Qt::ShiftModifier;
    QTest::keyClick(f_->lvFiles, backwards ? Qt::Key_Backtab : Qt::Key_Tab, there);
    QWidget* next = QApplication::focusWidget();
    QVERIFY(next);
    QVERIFY2(next != f_->lvFiles, "the focus stayed in the list");
    QVERIFY(f_->isAncestorOf(next));
    QTest::keyClick(next, backwards ? Qt::Key_Tab : Qt::Key_Backtab, back);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f_->lvFiles));
    QCOMPARE(f_->lvFiles->itemIndex(), 1);
  }

  // The rename editor shows its text whole in every skin: the underscore and the descenders
  // below the line, the ascenders above it. What the editor draws is measured against the same
  // text drawn with room to spare in the editor's own font.
  void renameEditorShowsItsWholeText_data() {
    QTest::addColumn<int>("skin");
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i)
      QTest::newRow(qPrintable(shell::SkinStore::Names()[i])) << i;
  }
  void renameEditorShowsItsWholeText() {
    QFETCH(int, skin);
    f_->settings().bsSkinData1.SetSkinIndex(skin);
    shell::ShowMainWindow(*windows_);
    QVERIFY(QTest::qWaitForWindowActive(f_));
    addRows({"a"});
    QTRY_COMPARE(f_->lvFiles->rowCountValue(), 1);
    f_->lvFiles->setItemIndex(0);
    f_->bsSkinButton21Click();
    QTRY_VERIFY(f_->edt->hasFocus());
    const QString text = QStringLiteral("clip2_3 jpg 视频");
    f_->edt->setText(text);
    f_->edt->setReadOnly(true);  // no text cursor in the picture
    const QImage shown = f_->edt->grab().toImage();
    f_->edt->setReadOnly(false);
    // Inside the frame, clear of its rounded corners.
    const QRect inside = f_->edt->rect().adjusted(4, 1, -4, -1);
    const QColor background = testsupport::ModeColour(shown, inside);
    const auto [top, bottom] = InkRows(shown, inside, background);
    QVERIFY2(top >= 0, "no text shows");

    const QFontMetrics fm(f_->edt->font());
    QImage room(fm.horizontalAdvance(text) + 8, fm.height() * 3, QImage::Format_RGB32);
    room.fill(background);
    {
      QPainter p(&room);
      p.setFont(f_->edt->font());
      p.setPen(f_->edt->palette().color(QPalette::Text));
      p.drawText(4, fm.height() + fm.ascent(), text);
    }
    const auto [roomTop, roomBottom] = InkRows(room, room.rect(), background);
    QVERIFY(roomTop >= 0);
    QVERIFY2(
        bottom - top >= roomBottom - roomTop,
        qPrintable(QString("the text shows %1 rows of its %2").arg(bottom - top + 1).arg(roomBottom - roomTop + 1)));
  }

  // A name longer than the column shows whole while it is edited, and as it is typed longer: the
  // editor grows to the name's width within the list, moving left rather than past its edge. A name
  // longer than the list gets the list's width. In every skin, whose frames and padding differ.
  void renameEditorFitsTheName_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("name");
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      for (const QString& n : longNames())
        QTest::newRow(qPrintable(QString("%1 %2").arg(shell::SkinStore::Names()[i]).arg(n.size()))) << i << n;
    }
  }
  void renameEditorFitsTheName() {
    QFETCH(int, skin);
    QFETCH(QString, name);
    f_->settings().bsSkinData1.SetSkinIndex(skin);
    shell::ShowMainWindow(*windows_);
    QVERIFY(QTest::qWaitForWindowActive(f_));
    addRows({name});
    f_->lvFiles->setItemIndex(0);
    f_->bsSkinButton21Click();
    QTRY_VERIFY(f_->edt->hasFocus());
    QCOMPARE(f_->edt->text(), name);
    const QRect viewport = f_->lvFiles->viewport()->rect();
    const QRect cell = f_->lvFiles->cellRect(0, joblist::kColOutputName);
    auto check = [&](const QString& text) {
      const QRect place = f_->edt->geometry();
      QVERIFY2(place.left() >= 0 && place.right() <= viewport.right(), "the editor leaves the list");
      QVERIFY(place.width() >= cell.width());
      QCOMPARE(place.top() + place.height() / 2, cell.top() + cell.height() / 2);
      // Where QLineEdit lays out its text: inside its frame and padding, two pixels in on each side.
      QStyleOptionFrame opt;
      opt.initFrom(f_->edt);
      opt.lineWidth = f_->edt->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, f_->edt);
      const QRect contents =
          f_->edt->style()->subElementRect(QStyle::SE_LineEditContents, &opt, f_->edt).adjusted(2, 0, -2, 0);
      const QFontMetrics fm(f_->edt->font());
      if (fm.horizontalAdvance(text) > viewport.width() - 20) {
        QCOMPARE(place.width(), viewport.width());
        return;
      }
      QVERIFY2(fm.horizontalAdvance(text) < contents.width(),
               qPrintable(QString("%1 pixels of text in %2").arg(fm.horizontalAdvance(text)).arg(contents.width())));
      // On screen: the ink spans the whole name, as the name drawn with room to spare does.
      f_->edt->setReadOnly(true);  // no text cursor in the picture
      const QImage shown = f_->edt->grab().toImage();
      f_->edt->setReadOnly(false);
      const QRect inside = contents.adjusted(-2, 0, 2, 0);
      const QColor background = testsupport::ModeColour(shown, inside);
      const auto [first, last] = InkColumns(shown, inside, background);
      QImage room(fm.horizontalAdvance(text) + 20, fm.height() * 2, QImage::Format_RGB32);
      room.fill(background);
      {
        QPainter p(&room);
        p.setFont(f_->edt->font());
        p.setPen(f_->edt->palette().color(QPalette::Text));
        p.drawText(10, fm.ascent() + 4, text);
      }
      const auto [roomFirst, roomLast] = InkColumns(room, room.rect(), background);
      QVERIFY(first >= 0 && roomFirst >= 0);
      QVERIFY2(last - first >= roomLast - roomFirst,
               qPrintable(QString("%1 columns of ink of %2").arg(last - first + 1).arg(roomLast - roomFirst + 1)));
    };
    check(name);
    if (QTest::currentTestFailed()) return;
    QTest::keyClicks(f_->edt, "_v2_final");
    check(name + "_v2_final");
  }

  // Leaving the editor commits; Enter does not.
  void focusLossCommits() {
    shell::ShowMainWindow(*windows_);
    QVERIFY(QTest::qWaitForWindowActive(f_));
    addRows({"a"});
    f_->lvFiles->setItemIndex(0);
    f_->bsSkinButton21Click();
    QTRY_VERIFY(f_->edt->hasFocus());
    QCOMPARE(f_->edt->geometry().left(), f_->lvFiles->cellRect(0, joblist::kColOutputName).left());
    f_->edt->setText("typed");
    QTest::keyClick(f_->edt, Qt::Key_Return);
    QCOMPARE(f_->lvFiles->cell(0, joblist::kColOutputName), QString("a.wma"));
    QVERIFY(f_->edt->isVisible());
    f_->lvFiles->setFocus();
    QTRY_COMPARE(f_->lvFiles->cell(0, joblist::kColOutputName), QString("typed.wma"));
    QVERIFY(!f_->edt->isVisible());
  }
};

QTEST_MAIN(TestJobListRows)
#include "tst_job_list_rows.moc"
