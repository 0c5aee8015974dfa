// A conversion run through the real main window and engine: rows become tasks, progress and
// task ends reach their rows, the controls follow the run, pause holds it, stop breaks it off,
// errors show one warning each, and the after-done action runs unless the window is closing.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PreviewPanel.h"
#include "platform/ProgramPaths.h"
#include "platform/TextListBox.h"
#include "shell/AppTitle.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"
#include "support/Pixels.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

constexpr int kRunTimeout = 60000;

QString Pair(QWidget* w, QAction* a) {
  return QStringLiteral("%1%2").arg(w->isEnabled() ? 1 : 0).arg(a->isEnabled() ? 1 : 0);
}

// Conversions that, once stopped, take seconds to finish their outputs: they finish only when
// the test lets them, which it does only after it has seen the window work on.
struct SlowFinish {
  std::atomic<int> converting{0};
  std::atomic<int> finished{0};
  std::atomic<bool> mayFinish{false};
  engine::TFFmpegVCL::Converter converter() {
    return [this](const engine::TInputOptions&, const engine::TOutputOptions&, const engine::ConversionControl& control,
                  engine::ConversionProgress&) {
      ++converting;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!control.stopRequested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      while (!mayFinish && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++finished;
      engine::ConversionResult result;
      result.stopped = true;
      return result;
    };
  }
};
// Counts the timer events the window's thread handles.
struct Ticks {
  int count = 0;
  QTimer timer;
  Ticks() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
    timer.start(10);
  }
};

}  // namespace

class TestConversionRun : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  QStringList clips_;      // three 1 s clips with picture and sound
  QStringList longClips_;  // three 2 s clips
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  testsupport::TempProgramPaths* paths_ = nullptr;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  testsupport::FakeDesktop* desktop_ = nullptr;
  shell::Windows* windows_ = nullptr;
  shell::TForm1* f_ = nullptr;
  shell::TForm5* options_ = nullptr;

  // Adds `files` through "添加多个文件" as rows in the order given (the dialog's list is taken
  // last to first).
  void addFiles(const QStringList& files) {
    QStringList answer;
    for (qsizetype i = files.size() - 1; i >= 0; --i) answer << files[i];
    dialogs_->openFilesAnswers.push_back(answer);
    f_->N3->trigger();
    QVERIFY(testsupport::AddOver(*f_));
  }
  void setThreads(int n) {
    options_->bsSkinCheckRadioBox7->setChecked(true);
    options_->bsSkinComboBox2->setCurrentText(QString::number(n));
  }
  void setAfterDone(conversion::AfterDoneAction action) {
    switch (action) {
      case conversion::AfterDoneAction::OpenOutputFolder:
        options_->bsSkinCheckRadioBox1->setChecked(true);
        break;
      case conversion::AfterDoneAction::PowerOff:
        options_->bsSkinCheckRadioBox2->setChecked(true);
        break;
      case conversion::AfterDoneAction::PlaySound:
        options_->bsSkinCheckRadioBox4->setChecked(true);
        break;
      case conversion::AfterDoneAction::Nothing:
        options_->bsSkinCheckRadioBox5->setChecked(true);
        break;
    }
  }
  QString cell(int row, int column) const { return f_->lvFiles->cell(row, column); }
  QStringList column(int c) const {
    QStringList cells;
    for (int r = 0; r < f_->lvFiles->rowCountValue(); ++r) cells << cell(r, c);
    return cells;
  }
  // For each row, whether the list as drawn shows any text in the cell of `column`.
  QList<bool> cellsShowingText(int column) {
    f_->show();
    if (!QTest::qWaitForWindowExposed(f_)) return {};
    const QImage shown = f_->lvFiles->viewport()->grab().toImage();
    QList<bool> inked;
    for (int r = 0; r < f_->lvFiles->rowCountValue(); ++r) {
      const QRect area = f_->lvFiles->cellRect(r, column).adjusted(2, 2, -2, -2);
      if (area.isEmpty()) return {};
      inked << (testsupport::PixelsUnlike(shown, area, testsupport::ModeColour(shown, area), 60) > 0);
    }
    return inked;
  }
  QString outputOf(int row) const {
    return QDir(f_->settings().outputFolder()).filePath(cell(row, joblist::kColOutputName));
  }
  // Three rows, two converting at once until stopped, each slow to finish then.
  bool startSlowRun(SlowFinish& slow) {
    setThreads(2);
    if (!f_->FFVCL->SetConverter(slow.converter())) return false;
    addFiles(longClips_);
    f_->bsSkinButton2->click();
    return QTest::qWaitFor([&] { return slow.converting == 2; }, kRunTimeout);
  }
  // Only the all-done handling enables "清空" once a run has started.
  bool allDone() const { return testsupport::RunOver(*f_); }
  // A stop is over once the engine has reported the run's end: "暂停" is back in its place.
  bool stopOver() const {
    return allDone() && f_->bsSkinButton11->isVisibleTo(f_) && !f_->bsSkinButton12->isVisibleTo(f_) &&
           f_->bsSkinMenuSpeedButton1->isEnabled();
  }

  // The enabled state of every control a run changes, and which of "暂停"/"继续" is shown.
  QString controls() const {
    bool addMenus = true, addMenusOff = true;
    for (QAction* a : {f_->N2, f_->N3, f_->N21, f_->N1111, f_->N2222, f_->N3331}) {
      addMenus = addMenus && a->isEnabled();
      addMenusOff = addMenusOff && !a->isEnabled();
    }
    bool settings = true, settingsOff = true;
    for (QWidget* w : {static_cast<QWidget*>(f_->bsSkinComboBox1), static_cast<QWidget*>(f_->bsSkinComboBox2),
                       static_cast<QWidget*>(f_->bsSkinComboBox3), static_cast<QWidget*>(f_->bsSkinComboBox4),
                       static_cast<QWidget*>(f_->bsSkinComboBox9), static_cast<QWidget*>(f_->bsSkinComboBox10),
                       static_cast<QWidget*>(f_->bsSkinOfficeComboBox2),
                       static_cast<QWidget*>(f_->bsSkinOfficeComboBox1), static_cast<QWidget*>(f_->bsSkinButton5)}) {
      settings = settings && w->isEnabled();
      settingsOff = settingsOff && !w->isEnabled();
    }
    QString shown;
    if (f_->bsSkinButton11->isVisibleTo(f_)) shown += "pause";
    if (f_->bsSkinButton12->isVisibleTo(f_)) shown += "resume";
    return QStringLiteral(
               "add=%1%2 remove=%3 rename=%4 clear=%5 start=%6 stop=%7 pause=%8 resume=%9 settings=%10 shown=%11")
        .arg(f_->bsSkinMenuSpeedButton1->isEnabled() ? 1 : 0)
        .arg(addMenus      ? "1"
             : addMenusOff ? "0"
                           : "?")
        .arg(Pair(f_->bsSkinButton7, f_->N9), Pair(f_->bsSkinButton21, f_->N26), Pair(f_->bsSkinButton8, f_->N10),
             Pair(f_->bsSkinButton2, f_->N12), Pair(f_->bsSkinButton10, f_->N13), Pair(f_->bsSkinButton11, f_->N16),
             Pair(f_->bsSkinButton12, f_->N17))
        .arg(settings      ? "1"
             : settingsOff ? "0"
                           : "?",
             shown);
  }

 private slots:
  void initTestCase() {
    QString error;
    for (int i = 0; i < 3; ++i) {
      clips_ << media_.filePath(QStringLiteral("clip%1.mp4").arg(i));
      QVERIFY2(testsupport::MakeClip(clips_.last(), 1, 160, 120, "25", true, &error), qPrintable(error));
      longClips_ << media_.filePath(QStringLiteral("long%1.mp4").arg(i));
      QVERIFY2(testsupport::MakeClip(longClips_.last(), 2, 160, 120, "25", true, &error), qPrintable(error));
    }
  }

  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    paths_ = &fixture_->paths;
    dialogs_ = &fixture_->dialogs;
    desktop_ = &fixture_->desktop;
    windows_ = &fixture_->windows;
    f_ = windows_->form1.get();
    options_ = windows_->form5.get();
    QDir().mkpath(f_->settings().outputFolder());
    setThreads(1);
    setAfterDone(conversion::AfterDoneAction::Nothing);
  }
  void cleanup() { fixture_.reset(); }

  void fullRunConvertsEveryRow_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("demuxer");
    QTest::addColumn<int>("threads");
    QTest::newRow("WMA audio, one at a time") << 0 << "asf" << 1;
    QTest::newRow("MP4 video, two at a time") << 5 << "mp4" << 2;
  }
  void fullRunConvertsEveryRow() {
    QFETCH(int, category);
    QFETCH(QString, demuxer);
    QFETCH(int, threads);
    f_->bsSkinOfficeComboBox2->setItemIndex(category);
    addFiles(clips_);
    QCOMPARE(f_->lvFiles->rowCountValue(), 3);
    setThreads(threads);
    for (int r = 0; r < 3; ++r) QVERIFY(!QFile::exists(outputOf(r)));

    f_->bsSkinButton2->click();
    QVERIFY(f_->FFVCL->Working());
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);

    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%", "100%"}));
    for (int r = 0; r < 3; ++r) {
      // A task shorter than the progress interval still ends with its full time and its size.
      QCOMPARE(cell(r, joblist::kColCurrentTime), QString("00:00:01"));
      QCOMPARE(cell(r, joblist::kColConvertedSize), joblist::SizeText(QFileInfo(outputOf(r)).size()));
      engine::TAVProbe probe;
      QVERIFY2(probe.LoadFile(QFile::encodeName(outputOf(r)).toStdString(), {}), qPrintable(outputOf(r)));
      QVERIFY2(QString::fromStdString(probe.FileStreamInfo.FormatName).split(',').contains(demuxer),
               probe.FileStreamInfo.FormatName.c_str());
    }
    // Each task was built from its own row, in row order.
    for (int r = 0; r < 3; ++r)
      QCOMPARE(
          QFile::decodeName(QByteArray::fromStdString(f_->jobList().jobSlots()[static_cast<size_t>(r)].IO1.FileName)),
          cell(r, joblist::kColInputFile));
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    QVERIFY(dialogs_->messages.isEmpty());
    QVERIFY(desktop_->openedFolders.isEmpty());

    // A second run starts again from the rows; status columns stay until tasks report.
    f_->N12->trigger();
    QVERIFY(f_->FFVCL->Working());
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%", "100%"}));
  }

  void rowCellsDecideTheTaskNotFormerValues() {
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // MP4视频: sets a frame size and a bitrate
    addFiles({clips_[0], clips_[1]});
    QVERIFY(!cell(0, joblist::kColFrameSize).isEmpty());
    // Row 0 now says "not set" where its preset had values; row 1 asks for libx264 with a tag.
    f_->lvFiles->setCell(0, joblist::kColFrameSize, QString());
    f_->lvFiles->setCell(0, joblist::kColVideoBitrate, QStringLiteral("-1000"));
    f_->lvFiles->setCell(1, joblist::kColVideoCodec, QStringLiteral("libx264"));
    f_->lvFiles->setCell(1, joblist::kColVideoTag, QStringLiteral("XVID"));
    f_->bsSkinButton2->click();
    const engine::TOutputOptions& first = f_->jobList().jobSlots()[0].OO1;
    QCOMPARE(first.FrameSize, std::string());
    QCOMPARE(first.VideoBitrate, -1000);
    const engine::TOutputOptions& second = f_->jobList().jobSlots()[1].OO1;
    QCOMPARE(second.VideoCodec, std::string("libx264"));
    QCOMPARE(second.VideoPreset, std::string("libx264-default"));
    QCOMPARE(second.VideoTag, std::string());
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%"}));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void controlsFollowTheRun_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    const QString idle =
        "add=11 remove=11 rename=11 clear=11 start=11 stop=00 pause=00 resume=00 settings=1 shown=pause";
    const QString busy =
        "add=00 remove=00 rename=00 clear=00 start=00 stop=11 pause=11 resume=00 settings=0 shown=pause";
    const QString paused =
        "add=00 remove=00 rename=00 clear=00 start=00 stop=11 pause=00 resume=11 settings=0 shown=resume";
    const QString done =
        "add=11 remove=00 rename=00 clear=11 start=11 stop=00 pause=00 resume=00 settings=1 shown=pause";
    QTest::newRow("files added") << QStringList() << idle;
    QTest::newRow("busy") << QStringList({"start"}) << busy;
    QTest::newRow("paused from the toolbar") << QStringList({"start", "pause"}) << paused;
    QTest::newRow("paused from the menu") << QStringList({"start", "menu pause"}) << paused;
    QTest::newRow("continued from the menu") << QStringList({"start", "menu pause", "menu resume"}) << busy;
    QTest::newRow("continued from the toolbar") << QStringList({"start", "pause", "resume"}) << busy;
    QTest::newRow("all done") << QStringList({"start", "wait"}) << done;
    QTest::newRow("stopped") << QStringList({"start", "stop"}) << done;
    QTest::newRow("stopped from the menu while paused") << QStringList({"start", "pause", "menu stop"}) << done;
  }
  void controlsFollowTheRun() {
    QFETCH(QStringList, steps);
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // a video preset: every settings list is offered
    addFiles(longClips_);
    for (const QString& step : steps) {
      if (step == "start") f_->bsSkinButton2->click();
      if (step == "pause") f_->bsSkinButton11->click();
      if (step == "menu pause") f_->N16->trigger();
      if (step == "resume") f_->bsSkinButton12->click();
      if (step == "menu resume") f_->N17->trigger();
      if (step == "stop") f_->bsSkinButton10->click();
      if (step == "menu stop") f_->N13->trigger();
      if (step == "wait") QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
      if (step.endsWith("stop")) QTRY_VERIFY_WITH_TIMEOUT(stopOver(), kRunTimeout);
    }
    QTEST(controls(), "expected");
    if (!steps.isEmpty() && !steps.contains("wait") && !steps.last().endsWith("stop")) {
      f_->bsSkinButton10->click();  // leaves no run behind
      QTRY_VERIFY_WITH_TIMEOUT(stopOver(), kRunTimeout);
    }
  }

  void pauseHoldsAndResumeContinues() {
    addFiles({longClips_[0], longClips_[1]});
    f_->bsSkinButton2->click();
    f_->bsSkinButton11->click();
    // While paused neither the running task nor the waiting one gets anywhere.
    QTest::qWait(1500);
    QVERIFY(f_->FFVCL->Working());
    QVERIFY(!allDone());
    QVERIFY(!column(joblist::kColProgress).contains("100%"));
    QVERIFY(!QFile::exists(outputOf(1)) || QFileInfo(outputOf(1)).size() == 0);

    f_->bsSkinButton12->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%"}));
  }

  // A task that finishes just as the user pauses: its row still shows the time and size it
  // ended with, not those of its first report, and the run ends without waiting for "继续".
  void taskFinishedAtThePauseShowsItsFinalFigures() {
    std::atomic<bool> converted{false}, paused{false};
    QVERIFY(
        f_->FFVCL->SetConverter([&](const engine::TInputOptions& in, const engine::TOutputOptions& out,
                                    const engine::ConversionControl& control, engine::ConversionProgress& progress) {
          const engine::ConversionResult result = engine::ConvertTask(in, out, control, progress);
          converted = true;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!paused && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return result;
        }));
    addFiles({clips_[0]});
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(converted, kRunTimeout);
    f_->bsSkinButton11->click();
    paused = true;
    QTRY_COMPARE_WITH_TIMEOUT(cell(0, joblist::kColProgress), QString("100%"), kRunTimeout);
    QCOMPARE(cell(0, joblist::kColCurrentTime), QString("00:00:01"));
    QCOMPARE(cell(0, joblist::kColConvertedSize), joblist::SizeText(QFileInfo(outputOf(0)).size()));
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QVERIFY(dialogs_->messages.isEmpty());
    QVERIFY(!f_->bsSkinButton11->isHidden());
    QVERIFY(f_->bsSkinButton12->isHidden());
  }

  void stopBreaksTheRunOff_data() {
    QTest::addColumn<bool>("pausedFirst");
    QTest::newRow("while busy") << false;
    QTest::newRow("while paused") << true;
  }
  void stopBreaksTheRunOff() {
    QFETCH(bool, pausedFirst);
    setAfterDone(conversion::AfterDoneAction::PowerOff);
    addFiles(longClips_);
    f_->bsSkinButton2->click();
    if (pausedFirst) f_->bsSkinButton11->click();
    f_->bsSkinButton10->click();
    QTRY_VERIFY_WITH_TIMEOUT(stopOver(), kRunTimeout);
    // Tasks that never started leave their rows as they were; no broken-off task is "100%".
    QCOMPARE(cell(2, joblist::kColProgress), QString());
    QVERIFY(!column(joblist::kColProgress).contains("100%"));
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    // A stop is no error, and the after-done action runs as after a complete run.
    QVERIFY(dialogs_->messages.isEmpty());
    QCOMPARE(desktop_->powerOffRequests, 1);
  }

  void startRightAfterAStopKeepsTheNewRunIntact() {
    addFiles(longClips_);
    f_->bsSkinButton2->click();
    f_->bsSkinButton10->click();
    // The stopped run's end is handled, start is offered.
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QVERIFY(f_->bsSkinButton2->isEnabled());
    f_->bsSkinButton2->click();
    QVERIFY(f_->FFVCL->Working());
    f_->bsSkinButton11->click();  // holds the new run past the second
    QTest::qWait(1500);
    // Nothing left of the old stop empties the new run's tasks or offers adding files.
    QCOMPARE(f_->FFVCL->TaskCount(), 3);
    QVERIFY(!f_->bsSkinMenuSpeedButton1->isEnabled());
    QVERIFY(f_->bsSkinButton12->isVisibleTo(f_));
    f_->bsSkinButton12->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%", "100%"}));
  }

  void failedRowWarnsOnceAndOthersKeepTheirRows_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("badRow");
    QTest::newRow("output options refused") << "frame size" << 1;
    QTest::newRow("input gone before the start") << "input" << 0;
    // The worker opens without waiting: a pipe in the input's place ends its task, not the run.
    QTest::newRow("input turned into a pipe") << "pipe" << 0;
    QTest::newRow("input emptied") << "empty" << 0;
  }
  void failedRowWarnsOnceAndOthersKeepTheirRows() {
    QFETCH(QString, fault);
    QFETCH(int, badRow);
    const QString doomed = media_.filePath("doomed.mp4");
    QFile::remove(doomed);
    QVERIFY(QFile::copy(clips_[0], doomed));
    addFiles({doomed, clips_[1], clips_[2]});
    QCOMPARE(cell(0, joblist::kColInputFile), doomed);
    if (fault == "frame size") f_->lvFiles->setCell(badRow, joblist::kColFrameSize, QStringLiteral("abc"));
    if (fault == "input" || fault == "pipe") QVERIFY(QFile::remove(doomed));
    if (fault == "pipe") QCOMPARE(mkfifo(QFile::encodeName(doomed).constData(), 0600), 0);
    if (fault == "empty") QVERIFY(QFile::resize(doomed, 0));

    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QTRY_COMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].kind, QString("warning"));
    QCOMPARE(dialogs_->messages[0].caption, shell::kAppTitle);
    QVERIFY(!dialogs_->messages[0].text.isEmpty());
    if (fault == "pipe" || fault == "empty") {
      const QString& text = dialogs_->messages[0].text;
      QVERIFY2(text.contains(doomed) && text.contains(fault == "pipe" ? "not a regular file" : "the file is empty"),
               qPrintable(text));
    }
    for (int r = 0; r < 3; ++r) {
      QCOMPARE(cell(r, joblist::kColProgress), QString(r == badRow ? "" : "100%"));
      QCOMPARE(QFile::exists(outputOf(r)), r != badRow);
    }
    QTest::qWait(200);  // nothing more is shown
    QCOMPARE(dialogs_->messages.size(), 1);
  }

  // Rows 0 and 3 fail in the run, row 2 is refused at its start, row 1 converts. Each failure
  // shows its own box, one after another, never one inside another, and the run goes on while a
  // box is open: the user leaves the first one open until the run is over.
  void warningBoxesOpenOneAfterAnotherWhileTheRunGoesOn() {
    setAfterDone(conversion::AfterDoneAction::PowerOff);
    const QString doomed = media_.filePath("doomed.mp4");
    QFile::remove(doomed);
    QVERIFY(QFile::copy(clips_[2], doomed));
    addFiles({clips_[0], clips_[1], doomed, clips_[2]});
    QTRY_COMPARE(f_->lvFiles->rowCountValue(), 4);
    for (int r : {0, 3}) f_->lvFiles->setCell(r, joblist::kColFrameSize, QStringLiteral("abc"));
    QVERIFY(QFile::remove(doomed));
    bool overWhileFirstOpen = false;
    dialogs_->whileOpen = [&](const testsupport::ShownMessage&) {
      if (dialogs_->messages.size() != 1) return;
      overWhileFirstOpen = QTest::qWaitFor([&] { return allDone(); }, kRunTimeout);
    };
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QTRY_COMPARE(dialogs_->messages.size(), 3);
    QCOMPARE(dialogs_->deepestBoxes, 1);
    QVERIFY(overWhileFirstOpen);
    QCOMPARE(column(joblist::kColProgress), QStringList({"", "100%", "", ""}));
    QCOMPARE(desktop_->powerOffRequests, 1);
    QTest::qWait(200);  // nothing more is shown
    QCOMPARE(dialogs_->messages.size(), 3);
  }

  // The task-end handler makes all its changes before its box opens: the box comes from a
  // queued call, not from inside the handler.
  void taskEndHandlerIsDoneBeforeItsBoxOpens() {
    SlowFinish slow;
    QVERIFY(startSlowRun(slow));
    f_->lvFiles->setCell(2, joblist::kColProgress, QStringLiteral("100%"));  // an earlier run's
    bool handlerDone = false;
    QString cellWhenShown = "<not shown>";
    dialogs_->whileOpen = [&](const testsupport::ShownMessage&) {
      QVERIFY(handlerDone);
      cellWhenShown = cell(2, joblist::kColProgress);
    };
    engine::TTerminateInfo failed;
    failed.TaskIndex = 2;
    failed.Exception = true;
    failed.ExceptionMsg = "the disk is full";
    f_->FFVCLTerminate(f_->FFVCL->RunNumber(), failed);
    handlerDone = true;
    QVERIFY(dialogs_->messages.isEmpty());
    QTRY_COMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, QString("the disk is full"));
    QCOMPARE(cellWhenShown, QString());
    slow.mayFinish = true;
    f_->bsSkinButton10->click();
    QTRY_VERIFY_WITH_TIMEOUT(stopOver(), kRunTimeout);
  }

  // Closing the window while a box is open shows none of the boxes still waiting.
  void closingWhileABoxIsOpenShowsNoMore() {
    addFiles(clips_);
    QTRY_COMPARE(f_->lvFiles->rowCountValue(), 3);
    for (int r = 0; r < 3; ++r) f_->lvFiles->setCell(r, joblist::kColFrameSize, QStringLiteral("abc"));
    dialogs_->whileOpen = [&](const testsupport::ShownMessage&) {
      // The other tasks fail meanwhile; then the user closes the window.
      if (QTest::qWaitFor([&] { return !f_->FFVCL->Working(); }, kRunTimeout)) f_->close();
    };
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(f_->closing(), kRunTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!f_->FFVCL->Working(), kRunTimeout);
    QTest::qWait(200);
    QCOMPARE(dialogs_->messages.size(), 1);
  }

  void movedRowsKeepTheirOwnProgress_data() {
    QTest::addColumn<bool>("upward");
    QTest::newRow("failing row moved up") << true;
    QTest::newRow("converting row moved down") << false;
  }
  void movedRowsKeepTheirOwnProgress() {
    QFETCH(bool, upward);
    const QString doomed = media_.filePath("moved-away.mp4");
    QFile::remove(doomed);
    QVERIFY(QFile::copy(clips_[0], doomed));
    addFiles({clips_[1], doomed});
    QVERIFY(QFile::remove(doomed));
    f_->bsSkinButton2->click();
    // Moved before the run reports anything: the file that converts ends below the one that fails.
    f_->lvFiles->setItemIndex(upward ? 1 : 0);
    if (upward) {
      f_->bsSkinButton3->click();
    } else {
      f_->N7->trigger();
    }
    QCOMPARE(column(joblist::kColInputFile), QStringList({doomed, clips_[1]}));
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QTRY_COMPARE(dialogs_->messages.size(), 1);
    QVERIFY2(dialogs_->messages[0].text.contains(doomed), qPrintable(dialogs_->messages[0].text));

    QCOMPARE(column(joblist::kColProgress), QStringList({"", "100%"}));
    QCOMPARE(column(joblist::kColCurrentTime), QStringList({"", "00:00:01"}));
    QCOMPARE(cell(1, joblist::kColConvertedSize), joblist::SizeText(QFileInfo(outputOf(1)).size()));
    QVERIFY(!QFile::exists(outputOf(0)));
    // What the list shows: nothing in the failed file's progress cell, the mark in the other's.
    QCOMPARE(cellsShowingText(joblist::kColProgress), QList<bool>({false, true}));
  }

  // A file that converted in one run and fails in the next shows no success left from before.
  void laterFailureReplacesAnEarlierSuccess_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("input gone") << "input";
    QTest::newRow("output settings refused") << "frame size";
  }
  void laterFailureReplacesAnEarlierSuccess() {
    QFETCH(QString, fault);
    const QString doomed = media_.filePath("converted-once.mp4");
    QFile::remove(doomed);
    QVERIFY(QFile::copy(clips_[0], doomed));
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // MP4视频
    addFiles({clips_[1], doomed});
    setThreads(2);
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%"}));
    QVERIFY(dialogs_->messages.isEmpty());

    if (fault == "input") QVERIFY(QFile::remove(doomed));
    if (fault == "frame size") f_->lvFiles->setCell(1, joblist::kColFrameSize, QStringLiteral("abc"));
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QTRY_COMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", ""}));
    QCOMPARE(column(joblist::kColCurrentTime), QStringList({"00:00:01", ""}));
    QCOMPARE(cell(1, joblist::kColConvertedSize), QString());
    QCOMPARE(cellsShowingText(joblist::kColProgress), QList<bool>({true, false}));
  }

  // A file already in the output folder under the name a row comes to have after it was added
  // is overwritten only when the user chose "直接覆盖输出文件".
  void existingFileKeptUnlessOverwritingIsChosen_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("preset chosen for the row") << "preset" << false << "clip0.mp3"
                                               << "clip0_1.mp3";
    QTest::newRow("row renamed") << "rename" << false << "holiday.wma"
                                 << "holiday_1.wma";
    QTest::newRow("output folder changed") << "folder" << false << "clip0.wma"
                                           << "clip0_1.wma";
    QTest::newRow("preset chosen, overwriting chosen") << "preset" << true << "clip0.mp3"
                                                       << "clip0.mp3";
    QTest::newRow("row renamed, overwriting chosen") << "rename" << true << "holiday.wma"
                                                     << "holiday.wma";
    QTest::newRow("output folder changed, overwriting chosen") << "folder" << true << "clip0.wma"
                                                               << "clip0.wma";
  }
  void existingFileKeptUnlessOverwritingIsChosen() {
    QFETCH(QString, change);
    QFETCH(bool, overwrite);
    QFETCH(QString, existing);
    QFETCH(QString, expected);
    (overwrite ? options_->bsSkinCheckRadioBox3 : options_->bsSkinCheckRadioBox6)->setChecked(true);
    addFiles({clips_[0]});
    QCOMPARE(cell(0, joblist::kColOutputName), QString("clip0.wma"));
    QTemporaryDir otherFolder;
    const QString folder = change == "folder" ? otherFolder.path() : f_->settings().outputFolder();
    const QString kept = QDir(folder).filePath(existing);
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("the user's own file") > 0);
    file.close();

    f_->lvFiles->setItemIndex(0);
    if (change == "preset") {
      f_->bsSkinOfficeComboBox2->setItemIndex(2);  // MP3音频
    } else if (change == "rename") {
      f_->bsSkinButton21->click();
      f_->edt->setText("holiday");
      f_->edtExit();
    } else {
      dialogs_->folderAnswers.push_back(folder);
      f_->bsSkinButton5->click();
      QCOMPARE(f_->settings().outputFolder(), folder);
    }
    QCOMPARE(cell(0, joblist::kColOutputName), expected);

    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(cell(0, joblist::kColProgress), QString("100%"));
    QVERIFY(dialogs_->messages.isEmpty());
    engine::TAVProbe probe;
    QVERIFY2(probe.LoadFile(QFile::encodeName(outputOf(0)).toStdString(), {}), qPrintable(outputOf(0)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll() == "the user's own file", !overwrite);
    // Leaving the editor with the name as it is keeps it, although the run wrote that file now.
    f_->lvFilesDblClick();
    QVERIFY(f_->edt->isVisibleTo(f_));
    f_->edtExit();
    QCOMPARE(cell(0, joblist::kColOutputName), expected);
  }

  void afterDoneActionRuns_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("soundInstalled");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("powerOffs");
    QTest::addColumn<int>("sounds");
    QTest::newRow("open the output folder")
        << int(conversion::AfterDoneAction::OpenOutputFolder) << true << 1 << 0 << 0;
    QTest::newRow("power off") << int(conversion::AfterDoneAction::PowerOff) << true << 0 << 1 << 0;
    QTest::newRow("play the sound") << int(conversion::AfterDoneAction::PlaySound) << true << 0 << 0 << 1;
    QTest::newRow("sound file missing") << int(conversion::AfterDoneAction::PlaySound) << false << 0 << 0 << 0;
    QTest::newRow("nothing") << int(conversion::AfterDoneAction::Nothing) << true << 0 << 0 << 0;
  }
  void afterDoneActionRuns() {
    QFETCH(int, action);
    QFETCH(bool, soundInstalled);
    QFETCH(int, folders);
    QFETCH(int, powerOffs);
    QFETCH(int, sounds);
    const QString sound = platform::ProgramPaths::CompletionSound();
    if (soundInstalled) {
      QVERIFY(QDir().mkpath(QFileInfo(sound).absolutePath()));
      QVERIFY(QFile::copy(testsupport::SourceDir() + "/data/sounds/ring001.wav", sound));
    }
    addFiles({clips_[0]});
    f_->bsSkinButton2->click();
    // Chosen during the run: the choice of the moment the run ends counts.
    setAfterDone(static_cast<conversion::AfterDoneAction>(action));
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(desktop_->openedFolders.size(), folders);
    if (folders) QCOMPARE(desktop_->openedFolders[0], f_->Video_OutPut_Folder_Edit->text());
    QCOMPARE(desktop_->powerOffRequests, powerOffs);
    QCOMPARE(desktop_->playedSounds.size(), sounds);
    if (sounds) QCOMPARE(desktop_->playedSounds[0], sound);
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void refusedPowerOffShowsNothing() {
    setAfterDone(conversion::AfterDoneAction::PowerOff);
    desktop_->powerOffAnswer = false;
    addFiles({clips_[0]});
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(desktop_->powerOffRequests, 1);
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void closingDuringARunShowsNothingAndRunsNoAction() {
    setAfterDone(conversion::AfterDoneAction::OpenOutputFolder);
    const QString doomed = media_.filePath("doomed.mp4");
    QFile::remove(doomed);
    QVERIFY(QFile::copy(clips_[2], doomed));
    addFiles({clips_[0], clips_[1], doomed});
    f_->lvFiles->setCell(0, joblist::kColFrameSize, QStringLiteral("abc"));  // would warn at once
    QVERIFY(QFile::remove(doomed));                                          // refused at the start: would warn too
    f_->bsSkinButton2->click();
    f_->close();
    QVERIFY(f_->closing());
    QTRY_VERIFY_WITH_TIMEOUT(!f_->FFVCL->Working(), kRunTimeout);
    // Everything the stopped run posted is delivered now, and must change nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTest::qWait(1200);
    QVERIFY(dialogs_->messages.isEmpty());
    QVERIFY(desktop_->openedFolders.isEmpty());
    QVERIFY(!f_->bsSkinButton8->isEnabled());  // no all-done handling either
  }

  // Stop while the tasks take seconds to finish: the window goes on handling events, its
  // controls stay in the stopping state (no start, no adding, no second stop) until the engine
  // reports the end, and then take the state after a stop, with the after-done action.
  void windowWorksWhileStoppedTasksFinish() {
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // a video preset: every settings list is offered
    setAfterDone(conversion::AfterDoneAction::PowerOff);
    SlowFinish slow;
    QVERIFY(startSlowRun(slow));

    f_->bsSkinButton10->click();
    const QString stopping =
        "add=00 remove=00 rename=00 clear=00 start=00 stop=00 pause=00 resume=00 settings=1 shown=pause";
    QCOMPARE(controls(), stopping);
    Ticks ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count >= 30, kRunTimeout);
    QVERIFY(f_->FFVCL->Working());
    QCOMPARE(slow.finished.load(), 0);
    QCOMPARE(controls(), stopping);
    QCOMPARE(desktop_->powerOffRequests, 0);

    slow.mayFinish = true;
    QTRY_VERIFY_WITH_TIMEOUT(stopOver(), kRunTimeout);
    QCOMPARE(controls(),
             "add=11 remove=00 rename=00 clear=11 start=11 stop=00 pause=00 resume=00 settings=1 shown=pause");
    QCOMPARE(slow.finished.load(), 2);
    QCOMPARE(slow.converting.load(), 2);  // the waiting task never started
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    QVERIFY(!column(joblist::kColProgress).contains("100%"));
    QVERIFY(dialogs_->messages.isEmpty());
    QTRY_COMPARE(desktop_->powerOffRequests, 1);
  }

  // Converting the list again and stopping before the tasks report: the rows broken off no
  // longer show the earlier run's success, their outputs having been begun anew; the row that
  // never started keeps it, its output untouched.
  void stoppedRerunShowsNoEarlierSuccessForBrokenOffRows() {
    addFiles(longClips_);
    setThreads(3);
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QCOMPARE(column(joblist::kColProgress), QStringList({"100%", "100%", "100%"}));

    SlowFinish slow;  // converts until stopped, without reaching a point that reports
    slow.mayFinish = true;
    QVERIFY(f_->FFVCL->SetConverter(slow.converter()));
    setThreads(2);
    f_->bsSkinButton2->click();
    QVERIFY(QTest::qWaitFor([&] { return slow.converting == 2; }, kRunTimeout));
    f_->bsSkinButton10->click();
    QTRY_VERIFY_WITH_TIMEOUT(stopOver(), kRunTimeout);
    QCOMPARE(slow.converting.load(), 2);
    QCOMPARE(column(joblist::kColProgress), QStringList({"N/A", "N/A", "100%"}));
    QCOMPARE(column(joblist::kColConvertedSize),
             QStringList({"0MB", "0MB", joblist::SizeText(QFileInfo(outputOf(2)).size())}));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // Closing while stopped tasks finish: the window closes at once, and its destruction ends the
  // workers once their outputs are finished; nothing of the run reaches a handler.
  void closingWhileStoppedTasksFinishEndsCleanly() {
    setAfterDone(conversion::AfterDoneAction::OpenOutputFolder);
    SlowFinish slow;
    QVERIFY(startSlowRun(slow));
    f_->close();
    QVERIFY(f_->closing());
    QVERIFY(f_->FFVCL->Working());
    Ticks ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count >= 10, kRunTimeout);
    QCOMPARE(slow.finished.load(), 0);
    QVERIFY(dialogs_->messages.isEmpty());
    QVERIFY(desktop_->openedFolders.isEmpty());

    // The window goes while the tasks are still finishing: it waits for them, and what they
    // post afterwards reaches nothing.
    slow.mayFinish = true;
    fixture_.reset();
    QCOMPARE(slow.finished.load(), 2);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  void notificationsOfAnotherRunAreDropped() {
    addFiles({clips_[0]});
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    const int run = f_->FFVCL->RunNumber();
    f_->lvFiles->setCell(0, joblist::kColProgress, QStringLiteral("keep"));
    engine::TProgressInfo progress;
    progress.TaskIndex = 0;
    progress.TotalDuration = 100;
    progress.CurrentDuration = 50;
    f_->FFVCLProgress(run - 1, progress);
    engine::TTerminateInfo end;
    end.TaskIndex = 0;
    end.Finished = true;
    end.Exception = true;
    end.ExceptionMsg = "stale";
    f_->FFVCLTerminate(run - 1, end);
    end.TaskIndex = -1;
    f_->FFVCLTerminate(run - 1, end);
    QCOMPARE(cell(0, joblist::kColProgress), QString("keep"));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void livePreviewDrawsIntoThePictureArea() {
    f_->bsSkinOfficeComboBox2->setItemIndex(5);
    options_->setLivePreview(true);
    addFiles({longClips_[0]});
    QVERIFY(f_->Panel6->picture().isNull());
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    QVERIFY(!f_->Panel6->picture().isNull());
    QVERIFY(f_->Panel6->picture().width() > 0);
  }
};

QTEST_MAIN(TestConversionRun)
#include "tst_conversion_run.moc"
