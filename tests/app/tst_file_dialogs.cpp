// The program's file and folder choosers as the user meets them: Qt's own dialog, speaking the
// program's Chinese once the application is prepared, with its columns wide enough to read.
#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <functional>

#include "joblist/InputFilters.h"
#include "platform/Dialogs.h"
#include "platform/ProgramPaths.h"
#include "shell/Application.h"

namespace {

// Runs `inspect` on the modal dialog once it shows; the dialog is rejected afterwards.
void WhenShown(std::function<void(QFileDialog&)> inspect) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      inspect(*d);
      d->reject();
    }
  });
  timer->start();
}

bool HasChinese(const QString& text) {
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  return text.contains(han);
}

}  // namespace

class TestFileDialogs : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QDateTime changed_;

 private slots:
  void initTestCase() {
    shell::PrepareApplication(*qApp);
    QVERIFY(dir_.isValid());
    platform::ProgramPaths::Override({dir_.filePath("config"), dir_.filePath("home"), dir_.filePath("program")});
    QVERIFY(QDir(dir_.path()).mkpath("media/片段"));
    // A file of a film's size (sparse: it takes no room) with a name of ordinary length.
    QFile film(dir_.filePath("media/a_longer_name_of_a_recorded_film_2026.mp4"));
    QVERIFY(film.open(QIODevice::WriteOnly));
    QVERIFY(film.resize(qint64(14) * 1024 * 1024 + 123456));
    changed_ = QDateTime(QDate(2026, 2, 14), QTime(9, 5));
    QVERIFY(film.setFileTime(changed_, QFileDevice::FileModificationTime));
    film.close();
  }
  void cleanupTestCase() { platform::ProgramPaths::Override({}); }

  // Buttons, labels and captions are Chinese; a folder's type and every date are written as the
  // program writes them; the size, type and date columns show their texts whole, side by side
  // without scrolling.
  void chooserSpeaksChineseAndShowsColumnsWhole_data() {
    QTest::addColumn<bool>("folders");
    QTest::newRow("open files") << false;
    QTest::newRow("choose a folder") << true;
  }
  void chooserSpeaksChineseAndShowsColumnsWhole() {
    QFETCH(bool, folders);
    const QString media = dir_.filePath("media");
    bool inspected = false;
    WhenShown([&](QFileDialog& d) {
      auto* view = d.findChild<QTreeView*>("treeView");
      QVERIFY(view);
      // The detail view, as a user switches to it to see sizes and dates.
      d.setViewMode(QFileDialog::Detail);
      QAbstractItemModel* model = view->model();
      const QModelIndex root = view->rootIndex();
      const int rows = folders ? 1 : 2;
      QVERIFY(QTest::qWaitFor([&] {
        if (model->rowCount(root) != rows) return false;
        for (int r = 0; r < rows; ++r)
          if (model->index(r, 2, root).data().toString().isEmpty()) return false;
        return true;
      }));
      QTest::qWait(50);  // the columns follow the folder's contents once it is read

      for (const QLabel* label : d.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
          QVERIFY2(HasChinese(label->text()), qPrintable(label->text()));
      for (const QPushButton* button : d.findChildren<QPushButton*>())
        if (button->isVisible()) QVERIFY2(HasChinese(button->text()), qPrintable(button->text()));

      QHeaderView* header = view->header();
      int shown = 0;
      for (int c = 0; c < 4; ++c) {
        QVERIFY2(HasChinese(model->headerData(c, Qt::Horizontal).toString()),
                 qPrintable(model->headerData(c, Qt::Horizontal).toString()));
        shown += header->sectionSize(c);
      }
      QVERIFY2(shown <= view->viewport()->width(),
               qPrintable(QString("%1 > %2").arg(shown).arg(view->viewport()->width())));
      QVERIFY2(header->sectionSize(0) >= view->fontMetrics().horizontalAdvance(QString(30, 'x')),
               qPrintable(QString::number(header->sectionSize(0))));

      const QLocale chinese(QLocale::Chinese, QLocale::China);
      QStyleOptionViewItem option;
      option.initFrom(view);
      for (int r = 0; r < rows; ++r) {
        const QString name = model->index(r, 0, root).data().toString();
        const bool folder = name == "片段";
        if (folder) QCOMPARE(model->index(r, 2, root).data().toString(), QString("文件夹"));
        const QDateTime changed = folder ? QFileInfo(QDir(media).filePath(name)).lastModified() : changed_;
        QCOMPARE(model->index(r, 3, root).data().toString(), chinese.toString(changed, QLocale::ShortFormat));
        for (int c = 1; c < 4; ++c) {
          const QModelIndex cell = model->index(r, c, root);
          const int needed = view->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
          QVERIFY2(needed <= header->sectionSize(c), qPrintable(QString("\"%1\" needs %2 of %3")
                                                                    .arg(cell.data().toString())
                                                                    .arg(needed)
                                                                    .arg(header->sectionSize(c))));
        }
      }
      inspected = true;
    });
    platform::FileDialogMemory memory{media, QString()};
    if (folders) {
      QVERIFY(!platform::UserDialogs().SelectFolder(nullptr, "选择目录", media));
    } else {
      const QStringList filters = joblist::DialogNameFilters();
      QVERIFY(platform::UserDialogs().OpenFiles(nullptr, "打开文件", filters, memory).isEmpty());
    }
    QVERIFY(inspected);
  }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
