// Snapshots of a full-HD preview through the window's snapshot button: the name is taken when
// the button is clicked, the picture is written after the handler has returned, a failed write
// is reported when it ends, and closing the window does not cut a picture short.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "platform/IniFile.h"
#include "shell/Application.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"
#include "support/FileSizeLimit.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {
constexpr int kPatience = 30000;  // ms; the sanitizer builds decode and compress slowly
}

class TestSnapshotSaving : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  shell::TForm1* f_ = nullptr;
  QString folder_;

  QString shot(int n) const { return folder_ + QStringLiteral("/big_%1.png").arg(n); }
  QStringList shots() const { return QDir(folder_).entryList(QDir::Files, QDir::Name); }

 private slots:
  void initTestCase() {
    qputenv("SDL_AUDIODRIVER", "dummy");
    QString error;
    // Large enough that a PNG of it takes a good part of a second to compress.
    QVERIFY2(testsupport::MakeClip(media_.filePath("big.mp4"), 0.2, 1920, 1080, "25", false, &error),
             qPrintable(error));
  }
  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    f_ = fixture_->windows.form1.get();
    shell::SettingsWriteReport::EndStartup(f_);
    folder_ = fixture_->paths.home() + "/shots";
    platform::IniFile ini(fixture_->paths.settingsFile());
    QVERIFY(ini.WriteString("SnapShot", "Dir", folder_));
    QVERIFY(ini.WriteString("SnapShot", "Picture", "PNG"));
    fixture_->dialogs.openFilesAnswers.push_back({media_.filePath("big.mp4")});
    f_->Button8Click();
    QTRY_COMPARE_WITH_TIMEOUT(f_->preview().FFPlayer->CurrentFrame().Width, 1920, kPatience);
  }
  void cleanup() { fixture_.reset(); }

  void theNameIsTakenAtOnceAndThePictureWrittenAfter() {
    f_->bsSkinButton22->click();
    // Back from the handler: the name is taken, the picture not written yet.
    QCOMPARE(shots(), QStringList{"big_1.png"});
    QVERIFY(QImage(shot(1)).isNull());
    // A second snapshot while the first is being written takes the next number.
    f_->bsSkinButton22->click();
    QCOMPARE(shots(), QStringList({"big_1.png", "big_2.png"}));
    QTRY_COMPARE_WITH_TIMEOUT(QImage(shot(2)).size(), QSize(1920, 1080), kPatience);
    QCOMPARE(QImage(shot(1)).size(), QSize(1920, 1080));
    QCOMPARE(QImage(shot(1)), QImage(shot(2)));  // the same paused picture
    QCoreApplication::processEvents();
    QVERIFY(fixture_->dialogs.messages.isEmpty());
  }

  void aFailedWriteIsReportedWhenItEnds() {
    {
      const testsupport::FileSizeLimit full(4096);  // the disk fills up during the write
      QVERIFY(full.active());
      f_->bsSkinButton22->click();
      QVERIFY(fixture_->dialogs.messages.isEmpty());  // the handler did not wait for the write
      QTRY_COMPARE_WITH_TIMEOUT(fixture_->dialogs.messages.size(), 1, kPatience);
    }
    QCOMPARE(fixture_->dialogs.messages[0].kind, QString("warning"));
    QVERIFY2(fixture_->dialogs.messages[0].text.contains(shot(1)), qPrintable(fixture_->dialogs.messages[0].text));
    QVERIFY(shots().isEmpty());  // the cut-short file is gone
    // The number is free again for the next snapshot.
    f_->bsSkinButton22->click();
    QTRY_COMPARE_WITH_TIMEOUT(QImage(shot(1)).size(), QSize(1920, 1080), kPatience);
    QCOMPARE(fixture_->dialogs.messages.size(), 1);
  }

  void closingTheWindowLetsTheWriteFinish() {
    f_->bsSkinButton22->click();
    QVERIFY(QImage(shot(1)).isNull());
    { const shell::Windows closed = std::move(fixture_->windows); }  // the folder stays
    QCOMPARE(QImage(shot(1)).size(), QSize(1920, 1080));
  }
};

QTEST_MAIN(TestSnapshotSaving)
#include "tst_snapshot_saving.moc"
