// What the parameter lists show for a row is what its output holds: each row gets its own
// choices through the real window, one run converts them all, and every output is probed.
// The sources have the shapes that go wrong: a size not a multiple of 16, and a phone clip
// whose display matrix turns it upright.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "engine/MediaFacts.h"  // the engine tests' reader of output files
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

constexpr int kRunTimeout = 300000;

// The first picture and sound streams of a file, as the checks below compare them.
QString Probe(const QString& path) {
  const MediaFacts f = ReadMediaFacts(path);
  if (!f.opened) return "does not open";
  QString text = f.videoCodec.isEmpty() ? QStringLiteral("no picture")
                                        : QStringLiteral("%1x%2 dar %3:%4 %5/%6 fps")
                                              .arg(f.width)
                                              .arg(f.height)
                                              .arg(f.displayAspect.num)
                                              .arg(f.displayAspect.den)
                                              .arg(f.frameRate.num)
                                              .arg(f.frameRate.den);
  if (!f.audioCodec.isEmpty()) text += QStringLiteral(", %1 Hz %2 ch").arg(f.sampleRate).arg(f.channels);
  return text;
}

struct Choice {
  QString name;
  QString source;
  int category = 0, preset = 0;
  // Texts to pick in the lists (empty: a list the preset leaves no choice in): frame size, frame
  // rate, sample rate, aspect.
  QString size, rate, sampleRate, aspect;
  QString expected;
};

}  // namespace

class TestRowChoicesReachOutput : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  shell::TForm1* f_ = nullptr;
  QList<Choice> choices_;

  bool allDone() const { return testsupport::RunOver(*f_); }
  static bool Pick(platform::TextListBox* list, const QString& text) {
    if (text.isEmpty()) return true;
    const int i = list->findText(text);
    if (i < 0) return false;
    list->setItemIndex(i);
    return list->shownText() == text;
  }

 private slots:
  void initTestCase() {
    QString error;
    const QString odd = media_.filePath("odd.mp4");
    QVERIFY2(testsupport::MakeClip(odd, 1, 332, 198, "25", true, &error), qPrintable(error));
    // A phone holds its clip on its side and records the turn in the display matrix.
    const QString flat = media_.filePath("flat.mp4");
    const QString turned = media_.filePath("turned.mp4");
    QVERIFY2(testsupport::MakeClip(flat, 1, 426, 240, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::MakeTurnedCopy(flat, turned, 90, &error), qPrintable(error));

    // MP4视频 (category 5): preset 4 encodes with libx264; WMV视频 (8): preset 14 with wmv2;
    // 高清视频 (9): preset 0 with mpeg4; 音频 (3): preset 12 is AMR, mono at 8000 Hz.
    choices_ = {
        {"odd size kept, 4:3", odd, 5, 4, "保持原分辨率", "29.97", "22050", "普通视频4:3模式",
         "332x198 dar 4:3 30000/1001 fps, 22050 Hz 2 ch"},
        {"odd size kept, 16:9", odd, 8, 14, "保持原分辨率", "25.00", "44100", "宽屏视频16:9模式",
         "332x198 dar 16:9 25/1 fps, 44100 Hz 2 ch"},
        {"odd size kept, own aspect", odd, 8, 14, "保持原分辨率", "30.00", "32000", "保持原视频模式",
         "332x198 dar 166:99 30/1 fps, 32000 Hz 2 ch"},
        {"turned, size kept", turned, 5, 4, "保持原分辨率", "29.97", "48000", "保持原视频模式",
         "240x426 dar 40:71 30000/1001 fps, 48000 Hz 2 ch"},
        {"turned, size chosen", turned, 9, 0, "640*480", "23.98", "44100", "保持原视频模式",
         "640x480 dar 40:71 24000/1001 fps, 44100 Hz 2 ch"},
        {"turned, size and 4:3 chosen", turned, 9, 0, "320*240", "23.98", "44100", "普通视频4:3模式",
         "320x240 dar 4:3 24000/1001 fps, 44100 Hz 2 ch"},
        {"mono sound", odd, 3, 12, "", "", "8000", "", "no picture, 8000 Hz 1 ch"},
    };

    fixture_ = std::make_unique<testsupport::WindowFixture>();
    f_ = fixture_->windows.form1.get();
    shell::TForm5& options = *fixture_->windows.form5;
    options.bsSkinCheckRadioBox7->setChecked(true);  // two conversions at a time
    options.bsSkinComboBox2->setCurrentText("2");
    options.bsSkinCheckRadioBox5->setChecked(true);  // nothing after the run
    QDir().mkpath(f_->settings().outputFolder());

    for (int i = 0; i < choices_.size(); ++i) {
      const Choice& c = choices_[i];
      f_->lvFiles->setItemIndex(-1);
      f_->bsSkinOfficeComboBox2->setItemIndex(c.category);
      f_->bsSkinOfficeComboBox1->setItemIndex(c.preset);
      fixture_->dialogs.openFileAnswers.push_back(c.source);
      f_->btnAddClick();
      QVERIFY(testsupport::AddOver(*f_));
      QCOMPARE(f_->lvFiles->rowCountValue(), i + 1);
      f_->lvFiles->setItemIndex(i);
      QVERIFY2(Pick(f_->bsSkinComboBox1, c.size), qPrintable(c.name));
      QVERIFY2(Pick(f_->bsSkinComboBox9, c.rate), qPrintable(c.name));
      QVERIFY2(Pick(f_->bsSkinComboBox10, c.sampleRate), qPrintable(c.name));
      QVERIFY2(Pick(f_->bsSkinComboBox4, c.aspect), qPrintable(c.name));
    }
    f_->lvFiles->setItemIndex(-1);
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QVERIFY(fixture_->dialogs.messages.isEmpty());
  }

  void cleanupTestCase() { fixture_.reset(); }

  void outputHoldsTheRowsChoices_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < choices_.size(); ++i) QTest::newRow(qPrintable(choices_[i].name)) << i;
  }
  void outputHoldsTheRowsChoices() {
    QFETCH(int, index);
    QCOMPARE(f_->lvFiles->cell(index, joblist::kColProgress), QString("100%"));
    const QString output =
        QDir(f_->settings().outputFolder()).filePath(f_->lvFiles->cell(index, joblist::kColOutputName));
    QCOMPARE(Probe(output), choices_[index].expected);
  }
};

QTEST_MAIN(TestRowChoicesReachOutput)
#include "tst_row_choices_reach_output.moc"
