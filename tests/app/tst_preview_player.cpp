// The preview through the real main window and player on small generated clips: opening on a
// row selection, the buttons, the slider, the end of a file, closing, and snapshots of the
// picture shown. Sound goes to SDL's dummy driver. Everything waits on conditions.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/IniFile.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "platform/PreviewPanel.h"
#include "platform/ProgramPaths.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"
#include "support/Sanitized.h"
#include "support/SlowShare.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {
constexpr int kPatience = 20000;  // ms; the sanitizer builds decode slowly
constexpr bool kSanitized = testsupport::kSanitizedBuild;

// The longest the window's thread went without turning its event loop while this is measuring:
// a timer asks every 5 ms and notes the longest gap between two of its turns.
class HoldMeter {
 public:
  HoldMeter() {
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, [this] {
      longestMs_ = std::max(longestMs_, sinceTick_.elapsed());
      sinceTick_.restart();
    });
    sinceTick_.start();
    ticks_.start(5);
  }
  qint64 longestMs() const { return std::max(longestMs_, sinceTick_.elapsed()); }

 private:
  QTimer ticks_;
  QElapsedTimer sinceTick_;
  qint64 longestMs_ = 0;
};
}  // namespace

class TestPreviewPlayer : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  testsupport::TempProgramPaths* paths_ = nullptr;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  shell::Windows* windows_ = nullptr;
  shell::TForm1* f_ = nullptr;

  QString media(const QString& name) const { return media_.filePath(name); }
  // Adds the files so that the rows show them in the order given; the last row ends up selected.
  void addRows(const QStringList& names) {
    QStringList chosen;
    for (const QString& n : names) chosen.prepend(media(n));
    dialogs_->openFilesAnswers.push_back(chosen);
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
  }
  int rowOf(const QString& name) const {
    for (int r = 0; r < f_->lvFiles->rowCountValue(); ++r)
      if (f_->lvFiles->cell(r, joblist::kColInputFile) == media(name)) return r;
    return -1;
  }
  QSize shown() const { return f_->Panel6->picture().size(); }
  int thumb() const { return f_->bsSkinSlider1->value(); }

 private slots:
  void initTestCase() {
    qputenv("SDL_AUDIODRIVER", "dummy");
    QString error;
    QVERIFY2(testsupport::MakeClip(media("long.mp4"), 3, 160, 120, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::MakeClip(media("small.mp4"), 1, 96, 64, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::MakeClip(media("clip.part1.mp4"), 0.6, 64, 48, "25", true, &error), qPrintable(error));
  }
  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    paths_ = &fixture_->paths;
    dialogs_ = &fixture_->dialogs;
    windows_ = &fixture_->windows;
    f_ = windows_->form1.get();
  }
  void cleanup() { fixture_.reset(); }

  void selectingARowOpensItPausedAtTheStart() {
    addRows({"long.mp4", "small.mp4"});
    QCOMPARE(f_->lvFiles->itemIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(96, 64), kPatience);
    QVERIFY(f_->preview().FFPlayer->IsOpen());
    QVERIFY(f_->preview().FFPlayer->Paused());
    QCOMPARE(f_->preview().FScreenControl, static_cast<QWidget*>(f_->Panel6));
    QCOMPARE(f_->bsSkinSlider1->maxValue(), 241);
    QCOMPARE(f_->bsSkinSlider1->singleStep(), 5);
    QCOMPARE(thumb(), 0);
    QVERIFY(std::abs(f_->preview().FDuration - 1'000'000) < 100'000);
    // Another row replaces it the same way.
    f_->lvFiles->setItemIndex(rowOf("long.mp4"));
    QCOMPARE(f_->preview().fileName(), media("long.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(160, 120), kPatience);
    QVERIFY(f_->preview().FFPlayer->Paused());
    QVERIFY(std::abs(f_->preview().FDuration - 3'000'000) < 100'000);
    QCOMPARE(thumb(), 0);
  }

  // Rows whose files lie on a share that holds every open until the test lets it go: a click on
  // a row, an arrow key in the list and the end of an add each give the window back at once; it
  // goes on turning while the open is held, and the selected row's picture shows once the share
  // answers. (Waiting for the open, the window would be held for the player's whole patience.)
  void aSlowShareNeverHoldsTheWindow_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("click on a row") << "click";
    QTest::newRow("arrow key") << "arrow";
    QTest::newRow("end of an add") << "add";
  }
  void aSlowShareNeverHoldsTheWindow() {
    QFETCH(QString, action);
    if (QString(SLOW_SHARE_FS).isEmpty()) QSKIP("built without FUSE");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(media("long.mp4"), folder.filePath("a.mp4")));
    QVERIFY(QFile::copy(media("small.mp4"), folder.filePath("b.mp4")));
    testsupport::SlowShare share(SLOW_SHARE_FS, folder.path(), media("share"), media("share-control"));
    if (!share.mounted()) QSKIP("FUSE cannot be mounted here");
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));
    // A folder is walked from its last name: the rows are b, a, and a is selected.
    const auto addShare = [&] {
      dialogs_->folderAnswers.push_back(share.path(QString()));
      f_->N21->trigger();
      return testsupport::AddOver(*f_, kPatience);
    };
    QSize expected;
    std::unique_ptr<HoldMeter> meter;
    if (action == "add") {
      // The add reads each file once; the preview's open of the selected one is held.
      share.tell("hold-reopen");
      meter = std::make_unique<HoldMeter>();
      QVERIFY(addShare());
      expected = QSize(160, 120);
    } else {
      QVERIFY(addShare());
      QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(160, 120), kPatience);
      platform::JobListView& list = *f_->lvFiles;
      QCOMPARE(list.itemIndex(), 1);
      share.tell("hold");
      meter = std::make_unique<HoldMeter>();
      if (action == "click") {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.cellRect(0, 0).center());
      } else {
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Up);
      }
      QCOMPARE(list.itemIndex(), 0);
      expected = QSize(96, 64);
    }
    QVERIFY(f_->preview().FFPlayer->Opening());
    QTest::qWait(300);
    QVERIFY(f_->preview().FFPlayer->Opening());
    QVERIFY(shown().isEmpty());
    const qint64 longest = meter->longestMs();
    QVERIFY2(longest < 1000, qPrintable(QString("the window was held %1 ms").arg(longest)));
    share.tell(QString());
    QTRY_COMPARE_WITH_TIMEOUT(shown(), expected, kPatience);
  }

  void beforeAnyFileTheControlsDoNothing() {
    f_->bsSkinButton13->click();
    f_->bsSkinButton14->click();
    f_->bsSkinButton15->click();
    QTest::mouseClick(f_->bsSkinSlider1, Qt::LeftButton, Qt::NoModifier, QPoint(120, 10));
    QVERIFY(!f_->preview().FFPlayer->IsOpen());
    QCOMPARE(f_->bsSkinSlider1->maxValue(), 100);
    QCOMPARE(f_->preview().bsSkinSlider1_down_UP, QString("UP"));
    QVERIFY(shown().isEmpty());
    // Positions before a file with a duration leave the thumb alone.
    f_->bsSkinSlider1->setValue(30);
    f_->FFPlayerPosition(1'000'000);
    QCOMPARE(thumb(), 30);
  }

  void thumbFollowsThePosition_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<int>("value");
    QTest::newRow("half way") << "UP" << qint64(100'000'000) << qint64(50'000'000) << 120;
    QTest::newRow("start") << "UP" << qint64(100'000'000) << qint64(0) << 0;
    QTest::newRow("past the end") << "UP" << qint64(100'000'000) << qint64(300'000'000) << 241;
    QTest::newRow("negative") << "UP" << qint64(100'000'000) << qint64(-5) << 77;
    QTest::newRow("no duration") << "UP" << qint64(0) << qint64(50'000'000) << 77;
    QTest::newRow("slider held") << "Down" << qint64(100'000'000) << qint64(50'000'000) << 77;
    QTest::newRow("huge position") << "UP" << qint64(1) << qint64(INT64_MAX / 1000) << 241;
  }
  void thumbFollowsThePosition() {
    QFETCH(QString, flag);
    QFETCH(qint64, duration);
    QFETCH(qint64, pts);
    QFETCH(int, value);
    int sw = 0, sh = 0;
    f_->FFPlayerFileOpen(duration, 0, 0, sw, sh);
    QCOMPARE(f_->bsSkinSlider1->maxValue(), 241);
    f_->bsSkinSlider1->setValue(77);
    f_->preview().bsSkinSlider1_down_UP = flag;
    f_->FFPlayerPosition(pts);
    QCOMPARE(thumb(), value);
  }

  void playMovesTheThumbAndPauseHoldsIt() {
    addRows({"long.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->bsSkinButton13->click();
    QVERIFY(!f_->preview().FFPlayer->Paused());
    QTRY_VERIFY_WITH_TIMEOUT(thumb() > 20, kPatience);
    f_->bsSkinButton14->click();
    QVERIFY(f_->preview().FFPlayer->Paused());
  }

  // A file with sound in the format most files carry (AAC, planar float): after 播放 the panel
  // shows picture after picture, not only the first one while the sound and the slider go on.
  void playShowsThePictureMovingBesideItsSound() {
    addRows({"long.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    QSet<QByteArray> pictures;
    const auto grab = [&] {
      const QImage image = f_->Panel6->grab().toImage();
      pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    };
    grab();
    f_->bsSkinButton13->click();
    // Looks a tenth of a second apart until the 3 s file ends.
    for (int i = 0; i < 30 && pictures.size() < 5 && !f_->preview().FFPlayer->Paused(); ++i) {
      QTest::qWait(100);
      grab();
    }
    QVERIFY(f_->preview().FFPlayer->SoundOutputOpen());
    // A sanitizer's build beside other test programs decodes so slowly that most pictures come
    // too late and are left out, as they should be: there the picture has only to move. A
    // picture standing still shows one.
    const qsizetype least = kSanitized ? 2 : 5;
    QVERIFY2(pictures.size() >= least, qPrintable(QString("%1 different pictures").arg(pictures.size())));
  }

  void endOfFileRewindsAndPauses() {
    addRows({"clip.part1.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    // The clip is short: on a busy machine the thumb can pass 100 and be back at the start
    // between two polls, so the furthest it went is noted as it moves.
    int furthest = 0;
    QObject noting;  // ends the noting when the test does, however it ends
    connect(f_->bsSkinSlider1, &QSlider::valueChanged, &noting, [&furthest](int value) { furthest = std::max(furthest, value); });
    f_->bsSkinButton13->click();
    QTRY_VERIFY_WITH_TIMEOUT(furthest > 100, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(f_->preview().FFPlayer->Paused() && thumb() == 0, kPatience);
    QVERIFY(f_->preview().FFPlayer->IsOpen());
    QVERIFY(!shown().isEmpty());
    // Play starts it again from the start.
    furthest = 0;
    f_->bsSkinButton13->click();
    QTRY_VERIFY_WITH_TIMEOUT(furthest > 100, kPatience);
  }

  void stopReopensTheFilePausedAtTheStart() {
    addRows({"long.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->bsSkinButton13->click();
    QTRY_VERIFY_WITH_TIMEOUT(thumb() > 20, kPatience);
    f_->bsSkinButton15->click();
    QTRY_VERIFY_WITH_TIMEOUT(f_->preview().FFPlayer->IsOpen(), kPatience);
    QVERIFY(f_->preview().FFPlayer->Paused());
    QCOMPARE(thumb(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(160, 120), kPatience);
    // Positions of the stopped playback that were still queued do not move the thumb.
    QTest::qWait(200);
    QCOMPARE(thumb(), 0);
  }

  void clickWithoutSelectionClosesAndStopDoesNothing() {
    addRows({"small.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->lvFiles->setItemIndex(-1);
    f_->lvFilesClick();
    QVERIFY(!f_->preview().FFPlayer->IsOpen());
    QVERIFY(shown().isEmpty());
    f_->bsSkinButton15->click();
    QVERIFY(!f_->preview().FFPlayer->IsOpen());
    // Removing the last row closes the preview as well.
    f_->lvFiles->setItemIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->btnRemoveClick();
    QVERIFY(!f_->preview().FFPlayer->IsOpen());
    QVERIFY(shown().isEmpty());
  }

  void sliderPressPausesAndReleasePlaysFromTheThumb() {
    addRows({"long.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    QTest::mousePress(f_->bsSkinSlider1, Qt::LeftButton, Qt::NoModifier, QPoint(160, 10));
    QCOMPARE(f_->preview().bsSkinSlider1_down_UP, QString("Down"));
    QVERIFY(f_->preview().FFPlayer->Paused());
    const int held = thumb();
    QVERIFY(held > 100);
    f_->FFPlayerPosition(0);  // the thumb stays under the mouse
    QCOMPARE(thumb(), held);
    QTest::mouseRelease(f_->bsSkinSlider1, Qt::LeftButton, Qt::NoModifier, QPoint(120, 10));
    QCOMPARE(f_->preview().bsSkinSlider1_down_UP, QString("UP"));
    QVERIFY(!f_->preview().FFPlayer->Paused());
    // Playback goes on from about half way (120 of 241), not from the start.
    QTRY_VERIFY_WITH_TIMEOUT(thumb() > 125, kPatience);
    // A right-button click on a paused file plays it from where the thumb is.
    f_->bsSkinButton14->click();
    const int paused = thumb();
    QTest::mouseClick(f_->bsSkinSlider1, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!f_->preview().FFPlayer->Paused());
    QTRY_VERIFY_WITH_TIMEOUT(thumb() > paused + 5, kPatience);
  }

  // A file whose picture ends two seconds before its sound: the slider let go between the two
  // ends shows the picture's last frame while the sound plays on, then the end rewinds as usual.
  void theSliderPastThePicturesEndShowsItsLastFrame() {
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i",
                                     "color=black:s=128x64:r=25:d=1,geq=lum='if(bitand(N,pow(2,floor(X*8/W))),235,16)':"
                                     "cb=128:cr=128",
                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-pix_fmt",
                                     "yuv420p", media("camerastopped.mp4")},
                                    &error),
             qPrintable(error));
    addRows({"camerastopped.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    // Frame n shows n in binary as eight stripes, lowest bit leftmost; the 2:1 picture fills the
    // panel's width.
    auto frameOnScreen = [this] {
      const QImage grabbed = f_->Panel6->grab().toImage();
      int n = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (qGray(grabbed.pixel((2 * bit + 1) * grabbed.width() / 16, grabbed.height() / 2)) > 128) n |= 1 << bit;
      return n;
    };
    QCOMPARE(frameOnScreen(), 0);
    f_->bsSkinSlider1MouseDown();
    f_->bsSkinSlider1->setValue(f_->bsSkinSlider1->maxValue() * 6 / 10);  // 1.8 s of 3
    f_->bsSkinSlider1MouseUp();
    QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(), 24, kPatience);
    QVERIFY(!f_->preview().FFPlayer->Paused());
    QTRY_VERIFY_WITH_TIMEOUT(f_->preview().FFPlayer->Paused() && thumb() == 0 && frameOnScreen() == 0, kPatience);
  }

  void muteSurvivesAnotherRow() {
    addRows({"long.mp4", "small.mp4"});
    f_->bsSkinButton16->click();
    QVERIFY(f_->preview().FFPlayer->Mute());
    QVERIFY(f_->bsSkinButton20->isVisibleTo(f_));
    QVERIFY(!f_->bsSkinButton16->isVisibleTo(f_));
    f_->lvFiles->setItemIndex(rowOf("long.mp4"));
    QVERIFY(f_->preview().FFPlayer->Mute());
    QVERIFY(f_->bsSkinButton20->isVisibleTo(f_));
    f_->bsSkinButton20->click();
    QVERIFY(!f_->preview().FFPlayer->Mute());
    QVERIFY(!f_->bsSkinButton20->isVisibleTo(f_));
    QVERIFY(f_->bsSkinButton16->isVisibleTo(f_));
  }

  void aFileThatNoLongerOpensLeavesThePanelBlank() {
    QVERIFY(QFile::copy(media("small.mp4"), media("gone.mp4")));
    addRows({"small.mp4", "gone.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    QVERIFY(QFile::remove(media("gone.mp4")));
    f_->lvFiles->setItemIndex(rowOf("small.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->lvFiles->setItemIndex(rowOf("gone.mp4"));
    QVERIFY(!f_->preview().FFPlayer->IsOpen());
    QVERIFY(shown().isEmpty());
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void thePanelShowsThePictureToItsLastColumn() {
    // 854 x 480 lost its 6 right-most columns in the conversion to RGB.
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "color=white:s=854x480:r=25:d=0.2", "-pix_fmt", "yuv420p",
                                     media("white854.mp4")},
                                    &error),
             qPrintable(error));
    addRows({"white854.mp4"});
    // Fitted into the 240 x 145 panel by the player, not by the panel.
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(240, 135), kPatience);
    const QImage grabbed = f_->Panel6->grab().toImage();
    const int w = grabbed.width();
    const int mid = grabbed.height() / 2;
    QVERIFY2(qGray(grabbed.pixel(w - 1, mid)) > 200, qPrintable(QString::number(qGray(grabbed.pixel(w - 1, mid)))));
    QVERIFY(qGray(grabbed.pixel(0, mid)) > 200);
  }

  void aPortraitPhoneVideoIsShownUpright() {
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "color=white:s=160x90:r=25:d=0.2", "-pix_fmt", "yuv420p",
                                     media("landscape.mp4")},
                                    &error),
             qPrintable(error));
    QVERIFY2(testsupport::MakeTurnedCopy(media("landscape.mp4"), media("phone.mp4"), 90, &error), qPrintable(error));
    addRows({"phone.mp4"});
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(82, 145), kPatience);
    // Upright in the wide panel: black bars left and right, picture through the full height.
    const QImage grabbed = f_->Panel6->grab().toImage();
    const int midY = grabbed.height() / 2;
    QCOMPARE(qGray(grabbed.pixel(2, midY)), 0);
    QCOMPARE(qGray(grabbed.pixel(grabbed.width() - 3, midY)), 0);
    QVERIFY(qGray(grabbed.pixel(grabbed.width() / 2, 1)) > 200);
    QVERIFY(qGray(grabbed.pixel(grabbed.width() / 2, grabbed.height() - 2)) > 200);
  }

  // Pixels that are not square: the panel shows the picture in the shape it is meant to be seen in.
  void anAnamorphicPictureKeepsItsDisplayShape_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<double>("shape");
    QTest::newRow("DVD 16:9") << "720x576"
                              << "16:9" << 0 << 16.0 / 9;
    QTest::newRow("DVD 4:3") << "720x576"
                             << "4:3" << 0 << 4.0 / 3;
    QTest::newRow("HDV 1440x1080 16:9") << "1440x1080"
                                        << "16:9" << 0 << 16.0 / 9;
    QTest::newRow("DVD 16:9 turned upright") << "720x576"
                                             << "16:9" << 90 << 9.0 / 16;
  }
  void anAnamorphicPictureKeepsItsDisplayShape() {
    QFETCH(QString, size);
    QFETCH(QString, aspect);
    QFETCH(int, rotate);
    QFETCH(double, shape);
    const QString name = QString("wide%1_%2_%3").arg(size, QString(aspect).replace(':', '-')).arg(rotate);
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "color=white:s=" + size + ":r=25:d=0.2", "-c:v", "mpeg2video",
                                     "-aspect", aspect, "-pix_fmt", "yuv420p", media(name + ".mpg")},
                                    &error),
             qPrintable(error));
    QString file = name + ".mpg";
    if (rotate != 0) {
      QVERIFY2(testsupport::MakeTurnedCopy(media(file), media(name + ".mp4"), rotate, &error), qPrintable(error));
      file = name + ".mp4";
    }
    addRows({file});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    // The white picture's extent in the black panel.
    const QImage grabbed = f_->Panel6->grab().toImage();
    QRect lit;
    for (int y = 0; y < grabbed.height(); ++y)
      for (int x = 0; x < grabbed.width(); ++x)
        if (qGray(grabbed.pixel(x, y)) > 128) lit |= QRect(x, y, 1, 1);
    QVERIFY(!lit.isEmpty());
    const double seen = double(lit.width()) / lit.height();
    QVERIFY2(std::abs(seen - shape) < 0.03, qPrintable(QString("%1 x %2").arg(lit.width()).arg(lit.height())));
    // The snapshot keeps the frame's own pixels.
    QCOMPARE(f_->preview().FFPlayer->CurrentFrame().Width,
             rotate ? size.section('x', 1).toInt() : size.section('x', 0, 0).toInt());
  }

  // The live preview of a run paints into the same panel; once the run is over the panel shows
  // the preview's own file again, the picture a snapshot would save.
  void afterARunWithLivePreviewThePanelShowsThePreviewedFile() {
    QDir().mkpath(f_->settings().outputFolder());
    windows_->form5->bsSkinCheckRadioBox8->setChecked(true);
    windows_->form5->bsSkinCheckRadioBox8Click();
    QVERIFY(f_->livePreview());
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // MP4 video
    addRows({"small.mp4", "long.mp4"});
    f_->lvFiles->setItemIndex(rowOf("small.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QSize(96, 64), kPatience);
    f_->bsSkinButton2->click();
    // The run's pictures reach the panel.
    QTRY_VERIFY_WITH_TIMEOUT(shown() != QSize(96, 64), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::RunOver(*f_), 60000);
    QCoreApplication::processEvents();
    const engine::TFrameRGB held = f_->preview().FFPlayer->CurrentFrame();
    QCOMPARE(shown(), QSize(held.Width, held.Height));
    const QImage heldImage(held.Pixels.data(), held.Width, held.Height, held.Width * 3, QImage::Format_RGB888);
    QCOMPARE(f_->Panel6->picture().convertToFormat(QImage::Format_RGB888), heldImage);
  }

  void aRowWhoseFileBecameAPipeDoesNotHoldTheWindow() {
    QVERIFY(QFile::copy(media("small.mp4"), media("piped.mp4")));
    addRows({"small.mp4", "piped.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->lvFiles->setItemIndex(rowOf("small.mp4"));
    QVERIFY(QFile::remove(media("piped.mp4")));
    QCOMPARE(::mkfifo(QFile::encodeName(media("piped.mp4")).constData(), 0600), 0);
    // Returns without a writer on the other end; the preview is blank and nothing is said.
    f_->lvFiles->setItemIndex(rowOf("piped.mp4"));
    QVERIFY(!f_->preview().FFPlayer->IsOpen());
    QVERIFY(shown().isEmpty());
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void theEndOfAFileThatCannotRewindIsAnsweredOnce() {
    QString error;
    QVERIFY2(testsupport::MakeClip(media("cut.mpg"), 2, 320, 240, "25", true, &error), qPrintable(error));
    QVERIFY(QFile::resize(media("cut.mpg"), QFileInfo(media("cut.mpg")).size() * 6 / 10));
    addRows({"cut.mpg"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    int ends = 0;
    const auto windowHandler = f_->preview().FFPlayer->OnState;
    f_->preview().FFPlayer->OnState = [&](engine::TPlayState st) {
      if (st == engine::TPlayState::psEnd) ++ends;
      windowHandler(st);
    };
    // Emptied behind the player's back: the rewind after the end finds nothing to read.
    QVERIFY(QFile::resize(media("cut.mpg"), 0));
    f_->bsSkinButton13->click();
    QTRY_VERIFY_WITH_TIMEOUT(ends >= 1 && f_->preview().FFPlayer->Paused(), kPatience);
    QTest::qWait(1500);
    QCOMPARE(ends, 1);
    QVERIFY(f_->preview().FFPlayer->IsOpen());
    QVERIFY(f_->preview().FFPlayer->Paused());
    QVERIFY(!shown().isEmpty());
    f_->preview().FFPlayer->OnState = windowHandler;
  }

  void snapshotsAreNumberedPerType() {
    addRows({"clip.part1.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    const QString folder = paths_->home() + "/shots";
    QVERIFY(platform::IniFile(paths_->settingsFile()).WriteString("SnapShot", "Dir", folder));
    f_->JPG1->trigger();
    f_->bsSkinButton22->click();
    f_->bsSkinButton22->click();
    f_->PNG1->trigger();
    f_->bsSkinButton22->click();
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             QStringList({"clip.part1_1.jpg", "clip.part1_1.png", "clip.part1_2.jpg"}));
    // The names are taken at once, the pictures written after.
    QTRY_COMPARE_WITH_TIMEOUT(QImage(folder + "/clip.part1_1.png").size(), QSize(64, 48), kPatience);
    QVERIFY(f_->preview().FFPlayer->Paused());  // the preview is not touched
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void snapshotFollowsTheStoredTypeNotTheMark() {
    addRows({"small.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    QVERIFY(platform::IniFile(paths_->settingsFile()).WriteString("SnapShot", "Picture", "PNG"));
    QVERIFY(f_->BMP1->isChecked());
    f_->bsSkinButton22->click();
    const QString folder = platform::ProgramPaths::DefaultSnapshotFolder();
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"small_1.png"});
    QVERIFY(f_->PNG1->isChecked());
  }

  void aFailedPictureWriteIsReported() {
    addRows({"small.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    // A file where the folder should be: the folder cannot be made, the write fails.
    const QString blocked = paths_->home() + "/blocked";
    QVERIFY(QFile(blocked).open(QIODevice::WriteOnly));
    QVERIFY(platform::IniFile(paths_->settingsFile()).WriteString("SnapShot", "Dir", blocked + "/sub"));
    f_->bsSkinButton22->click();
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].kind, QString("warning"));
    QVERIFY(dialogs_->messages[0].text.contains("small_1.bmp"));
    QCOMPARE(platform::IniFile(paths_->settingsFile()).ReadString("SnapShot", "Dir", "-"), blocked + "/sub");
  }

  void closingDetachesPositionAndState() {
    addRows({"long.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), kPatience);
    f_->bsSkinButton13->click();
    QTRY_VERIFY_WITH_TIMEOUT(thumb() > 0, kPatience);
    f_->close();
    QVERIFY(!f_->preview().FFPlayer->OnPosition);
    QVERIFY(!f_->preview().FFPlayer->OnState);
    QVERIFY(static_cast<bool>(f_->preview().FFPlayer->OnFileOpen));
    const int at = thumb();
    QTest::qWait(300);
    QCOMPARE(thumb(), at);
  }
};

QTEST_MAIN(TestPreviewPlayer)
#include "tst_preview_player.moc"
