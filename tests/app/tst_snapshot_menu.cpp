// The snapshot menu and buttons through the real main window: the stored folder and type, the
// marks, the shared folder dialog, and what a snapshot does with nothing in the preview.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "shell/Application.h"
#include "shell/SettingsWriteReport.h"
#include "shell/SkinStore.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/Pixels.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

class TestSnapshotMenu : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::WindowFixture> fixture_;
  testsupport::TempProgramPaths* paths_ = nullptr;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  testsupport::FakeDesktop* desktop_ = nullptr;
  shell::Windows* windows_ = nullptr;
  shell::TForm1* f_ = nullptr;

  QString stored(const QString& key) const {
    return platform::IniFile(paths_->settingsFile()).ReadString("SnapShot", key, "-");
  }
  void store(const QString& key, const QString& value) {
    QVERIFY(platform::IniFile(paths_->settingsFile()).WriteString("SnapShot", key, value));
  }
  QMenu* typeMenu() const { return f_->findChild<QMenu*>("N30"); }

  // As a user does it: the left button pressed on "设置", then the type submenu opened from the
  // keyboard.
  void openTypeMenu() {
    QTest::mousePress(f_->bsSkinButton23, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_VERIFY(f_->bsSkinPopupMenu2->isVisible());
    f_->bsSkinPopupMenu2->setActiveAction(typeMenu()->menuAction());
    QTest::keyClick(f_->bsSkinPopupMenu2, Qt::Key_Right);
    QTRY_VERIFY(typeMenu()->isVisible());
  }
  void closeMenus() {
    typeMenu()->close();
    f_->bsSkinPopupMenu2->close();
    QTRY_VERIFY(!f_->bsSkinPopupMenu2->isVisible());
  }

  // The type row whose mark column holds the most ink in the open submenu: the mark a user sees.
  QString inkedTypeRow() const {
    const QImage shot = typeMenu()->grab().toImage();
    QString best;
    int bestInk = -1, secondInk = -1;
    for (QAction* a : {f_->BMP1, f_->JPG1, f_->GIF1, f_->PNG1}) {
      const QRect row = typeMenu()->actionGeometry(a);
      const QRect markColumn(row.left(), row.top(), row.height(), row.height());
      const QColor background = testsupport::ModeColour(shot, row);
      int ink = 0;
      for (int y = markColumn.top(); y <= markColumn.bottom(); ++y)
        for (int x = markColumn.left(); x <= markColumn.right(); ++x) {
          const QColor c = shot.pixelColor(x, y);
          if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                  std::abs(c.blue() - background.blue()) >
              96)
            ++ink;
        }
      if (ink > bestInk) {
        secondInk = bestInk;
        bestInk = ink;
        best = a->objectName();
      } else {
        secondInk = std::max(secondInk, ink);
      }
    }
    return bestInk > secondInk + 4 ? best : QString("none clearly marked");
  }

  QString marked() const {
    for (QAction* a : {f_->BMP1, f_->JPG1, f_->GIF1, f_->PNG1})
      if (a->isChecked()) return a->objectName();
    return {};
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    paths_ = &fixture_->paths;
    dialogs_ = &fixture_->dialogs;
    desktop_ = &fixture_->desktop;
    windows_ = &fixture_->windows;
    f_ = windows_->form1.get();
    shell::SettingsWriteReport::EndStartup(f_);  // failures show at once, as after start-up
  }
  void cleanup() { fixture_.reset(); }

  void snapshotWithNothingOpenOnlyRepairsTheSettings() {
    const QString folder = platform::ProgramPaths::DefaultSnapshotFolder();
    QVERIFY(!QFileInfo::exists(folder));
    f_->bsSkinButton22->click();
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    QCOMPARE(stored("Dir"), folder);
    QCOMPARE(stored("Picture"), QString("BMP"));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void aClickOfTheSettingsButtonRepairsTheStoredType() {
    store("Picture", "PNG");
    f_->bsSkinButton23Click();
    QCOMPARE(marked(), QString("PNG1"));
    store("Picture", "jpg");
    f_->bsSkinButton23Click();
    QCOMPARE(marked(), QString("BMP1"));
    QCOMPARE(stored("Picture"), QString("BMP"));
  }

  // The menu opens on the press of the settings button and takes the release, so no click
  // follows; the marks show the stored type all the same, at the first opening and at every one.
  void theMenuShowsTheStoredTypeAtEveryOpening_data() {
    QTest::addColumn<QString>("first");  // stored before the first opening; empty: nothing
    QTest::addColumn<QString>("firstItem");
    QTest::addColumn<QString>("second");  // stored, by hand, before the second opening
    QTest::addColumn<QString>("secondItem");
    QTest::addColumn<int>("skin");  // -1: the one the window starts with
    QTest::newRow("GIF then PNG") << "GIF"
                                  << "GIF1"
                                  << "PNG"
                                  << "PNG1" << -1;
    QTest::newRow("JPG then BMP") << "JPG"
                                  << "JPG1"
                                  << "BMP"
                                  << "BMP1" << -1;
    QTest::newRow("nothing then GIF") << ""
                                      << "BMP1"
                                      << "GIF"
                                      << "GIF1" << -1;
    QTest::newRow("PNG then lower case") << "PNG"
                                         << "PNG1"
                                         << "gif"
                                         << "BMP1" << -1;
    // Every skin draws the menu its own way, one of them light on dark.
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i)
      QTest::newRow(qPrintable("GIF then JPG, " + shell::SkinStore::Names()[i])) << "GIF"
                                                                                 << "GIF1"
                                                                                 << "JPG"
                                                                                 << "JPG1" << i;
  }
  void theMenuShowsTheStoredTypeAtEveryOpening() {
    QFETCH(QString, first);
    QFETCH(QString, firstItem);
    QFETCH(QString, second);
    QFETCH(QString, secondItem);
    QFETCH(int, skin);
    if (!first.isEmpty()) store("Picture", first);
    if (skin >= 0) f_->settings().bsSkinData1.SetSkinIndex(skin);
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));
    openTypeMenu();
    QCOMPARE(marked(), firstItem);
    QCOMPARE(inkedTypeRow(), firstItem);
    closeMenus();
    store("Picture", second);
    openTypeMenu();
    QCOMPARE(marked(), secondItem);
    QCOMPARE(inkedTypeRow(), secondItem);
    closeMenus();
    // Opening only shows: a value the type rule would repair is left for a snapshot to repair.
    QCOMPARE(stored("Picture"), second);
  }

  void typeItemsStoreAndMark_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("type");
    QTest::newRow("JPG") << "JPG1"
                         << "JPG";
    QTest::newRow("GIF") << "GIF1"
                         << "GIF";
    QTest::newRow("PNG") << "PNG1"
                         << "PNG";
    QTest::newRow("BMP") << "BMP1"
                         << "BMP";
  }
  void typeItemsStoreAndMark() {
    QFETCH(QString, item);
    QFETCH(QString, type);
    f_->GIF1->trigger();  // another mark first, so that BMP's row shows a change too
    f_->findChild<QAction*>(item)->trigger();
    QCOMPARE(stored("Picture"), type);
    QCOMPARE(marked(), item);
  }

  void openFolderRepairsThenOpens() {
    store("Dir", "Error");
    f_->MenuItem1->trigger();
    const QString folder = platform::ProgramPaths::DefaultSnapshotFolder();
    QCOMPARE(desktop_->openedFolders, QStringList{folder});
    QCOMPARE(stored("Dir"), folder);
    // A stored folder that is gone is made again and kept.
    const QString mine = paths_->home() + "/mine/shots";
    store("Dir", mine);
    f_->MenuItem1->trigger();
    QCOMPARE(desktop_->openedFolders.last(), mine);
    QVERIFY(QFileInfo(mine).isDir());
    QCOMPARE(stored("Dir"), mine);
    // A relative folder counts as missing.
    store("Dir", "shots");
    f_->MenuItem1->trigger();
    QCOMPARE(desktop_->openedFolders.last(), folder);
    QCOMPARE(stored("Dir"), folder);
  }

  void chooseFolderSharesTheOutputDialog() {
    const QString first = paths_->home() + "/first";
    const QString output = paths_->home() + "/output";
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(output));
    dialogs_->folderAnswers = {first};
    f_->MenuItem2->trigger();
    QCOMPARE(stored("Dir"), first);
    // Cancelled: nothing is written, and the dialog started where it was confirmed last.
    store("Dir", "/elsewhere");
    dialogs_->folderAnswers = {QString()};
    f_->MenuItem2->trigger();
    QCOMPARE(dialogs_->folderStartDirs.last(), first);
    QCOMPARE(stored("Dir"), QString("/elsewhere"));
    // The output chooser's last choice is not taken over by a cancelled snapshot chooser.
    dialogs_->folderAnswers = {output, QString()};
    f_->bsSkinButton5Click();
    f_->MenuItem2->trigger();
    QCOMPARE(dialogs_->folderStartDirs.last(), output);
    QCOMPARE(stored("Dir"), QString("/elsewhere"));
    // A chosen folder that does not exist is not stored.
    dialogs_->folderAnswers = {paths_->home() + "/gone"};
    f_->MenuItem2->trigger();
    QCOMPARE(stored("Dir"), QString("/elsewhere"));
    // The output chooser starts from the snapshot folder's last choice.
    dialogs_->folderAnswers = {QString()};
    f_->bsSkinButton5Click();
    QCOMPARE(dialogs_->folderStartDirs.last(), paths_->home() + "/gone");
  }

  void anUnwritableSettingsFileIsReported() {
    QVERIFY(QFile::remove(paths_->settingsFile()));
    QVERIFY(QDir().mkpath(paths_->settingsFile()));  // a folder where the file should be
    f_->PNG1->trigger();
    QCOMPARE(marked(), QString("BMP1"));
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].kind, QString("warning"));
  }
};

QTEST_MAIN(TestSnapshotMenu)
#include "tst_snapshot_menu.moc"
