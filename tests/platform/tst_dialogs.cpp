// The real choosers and message boxes: where they start, what they remember, their titles.
#include <QFileDialog>
#include <QMessageBox>
#include <QtTest>
#include <functional>

#include "platform/Dialogs.h"
#include "platform/ProgramPaths.h"

namespace {

// Runs `inspect` on the modal dialog once it shows; `inspect` closes it.
void WhenShown(std::function<void(QWidget*)> inspect) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
    if (QWidget* d = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      inspect(d);
    }
  });
  timer->start();
}

bool Touch(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly);
}

}  // namespace

class TestDialogs : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkpath("home") && QDir(dir_.path()).mkpath("a"));
    platform::ProgramPaths::Override({dir_.filePath("config"), dir_.filePath("home"), dir_.filePath("program")});
  }
  void cleanup() { platform::ProgramPaths::Override({}); }

  // A folder dialog starts at the folder it was given while that exists, else at the root of
  // the file system; never where another chooser was last.
  void folderDialogStart_data() {
    QTest::addColumn<QString>("directory");  // relative to the test folder; "" for none
    QTest::addColumn<bool>("atRoot");
    QTest::newRow("nothing confirmed yet") << "" << true;
    QTest::newRow("a confirmed folder") << "a" << false;
    QTest::newRow("a folder deleted since") << "gone" << true;
  }
  void folderDialogStart() {
    QFETCH(QString, directory);
    QFETCH(bool, atRoot);
    // An open dialog used a moment ago in folder "a" does not pull the folder dialog there.
    platform::FileDialogMemory memory{dir_.filePath("a"), QString()};
    QString openedIn;
    WhenShown([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      openedIn = d->directory().absolutePath();
      d->reject();
    });
    platform::UserDialogs().OpenFile(nullptr, "打开文件", {"所有文件格式 (*.*)"}, memory);
    QCOMPARE(openedIn, dir_.filePath("a"));

    const QString given = directory.isEmpty() ? QString() : dir_.filePath(directory);
    QString startedAt, title;
    WhenShown([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      startedAt = d->directory().absolutePath();
      title = d->windowTitle();
      d->reject();
    });
    QVERIFY(!platform::UserDialogs().SelectFolder(nullptr, "选择输出目录", given));
    QCOMPARE(title, QString("选择输出目录"));
    QCOMPARE(startedAt, atRoot ? QDir::rootPath() : given);
  }

  // An open dialog starts in the home folder, then in the folder of the file chosen last, with
  // the file type chosen last preselected; a cancelled dialog remembers nothing new.
  void openDialogRemembersFolderAndType() {
    QVERIFY(Touch(dir_.filePath("a/song.mp3")));
    const QStringList filters{"所有文件格式 (*.*)", "MP3音频格式 (*.mp3)"};
    platform::FileDialogMemory memory;
    QString startedAt, title, filter;
    WhenShown([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      startedAt = d->directory().absolutePath();
      title = d->windowTitle();
      d->selectNameFilter(filters[1]);
      d->selectFile(dir_.filePath("a/song.mp3"));
      QMetaObject::invokeMethod(d, "accept");
    });
    QCOMPARE(platform::UserDialogs().OpenFiles(nullptr, "打开文件", filters, memory),
             QStringList({dir_.filePath("a/song.mp3")}));
    QCOMPARE(startedAt, dir_.filePath("home"));
    QCOMPARE(title, QString("打开文件"));

    for (int round = 0; round < 2; ++round) {  // the second round follows a cancel
      WhenShown([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        startedAt = d->directory().absolutePath();
        filter = d->selectedNameFilter();
        d->reject();
      });
      QCOMPARE(platform::UserDialogs().OpenFile(nullptr, "打开文件", filters, memory), QString());
      QCOMPARE(startedAt, dir_.filePath("a"));
      QCOMPARE(filter, QString("MP3音频格式"));  // the dialog shows a type by its name only
    }
  }

  void informationBoxTitle() {
    QString title;
    WhenShown([&](QWidget* w) {
      title = w->windowTitle();
      qobject_cast<QMessageBox*>(w)->accept();
    });
    platform::UserDialogs().Information(nullptr, "请先选择您需要删除的项目！");
    QCOMPARE(title, QString("提示"));
  }

 private:
  QTemporaryDir dir_;
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
