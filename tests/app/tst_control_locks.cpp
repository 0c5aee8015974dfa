// The enabled state of the controls that an add, a run and the preset all lock: each combines
// every reason that locks it, so that whichever ends last, nothing stays locked once all are over.
// The reasons as a value, then an add and a run through the real window.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/conversion/FFmpegVCL.h"
#include "optionlists/OptionParameter.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/ControlLocks.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/SlowShare.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

using shell::Control;
using shell::LockReason;

const char* const kControlNames[shell::kControlCount] = {"Add",
                                                         "Remove",
                                                         "Rename",
                                                         "Clear",
                                                         "Start",
                                                         "MoveUp",
                                                         "MoveDown",
                                                         "JobList",
                                                         "Categories",
                                                         "Presets",
                                                         "FrameSize",
                                                         "VideoBitrate",
                                                         "FrameRate",
                                                         "AudioBitrate",
                                                         "SampleRate",
                                                         "AspectMode",
                                                         "OutputFolderBrowse"};

// Plays steps such as "+adding" or "-empty" (a reason coming or going), or "+notoffered FrameSize"
// (for one list), on the locks as at start-up; the names of the controls left disabled.
QStringList DisabledAfter(const QStringList& steps) {
  // Each step's word is looked up here, so every reason word used in the data rows must be one of
  // these keys; QMap::value turns any other word into a default-constructed LockReason.
  const QMap<QString, LockReason> reasons{
      {"adding", LockReason::Adding},   {"working", LockReason::RunWorking}, {"settings", LockReason::RunSettings},
      {"empty", LockReason::EmptyList}, {"afterrun", LockReason::AfterRun},  {"notoffered", LockReason::NotOffered}};
  // A fresh ControlLocks for each call, so every row starts from the start-up state. The
  // "start-up" row expects Remove, Rename, Clear and Start locked with no steps at all, and the
  // "rows" row shows that "-empty" is what frees them.
  shell::ControlLocks locks;
  for (const QString& step : steps) {
    // mid(1) drops the sign, and splitting on the space gives one word for a whole reason or two
    // for a reason on one control. For example, "+notoffered FrameSize" gives ["notoffered",
    // "FrameSize"] with on true.
    const QStringList words = step.mid(1).split(' ');
    // Any first character other than '+' counts as the reason going.
    const bool on = step.startsWith('+');
    if (words.size() == 1) {
      // The whole-reason form: the "a reason only locks what it concerns" row shows that a reason
      // locks only the controls it concerns. A bare "-notoffered" clears that reason wherever it
      // was set.
      locks.set(reasons.value(words[0]), on);
    } else {
      // The control is found by its name; a name that matches no entry in kControlNames sets
      // nothing.
      for (std::size_t c = 0; c < shell::kControlCount; ++c)
        if (words[1] == kControlNames[c]) locks.set(static_cast<Control>(c), reasons.value(words[0]), on);
    }
  }
  QStringList off;
  // The names are collected in kControlNames order, and QCOMPARE on a QStringList is
  // order-sensitive, so each expected list in the data must follow that order.
  for (std::size_t c = 0; c < shell::kControlCount; ++c)
    if (!locks.enabled(static_cast<Control>(c))) off << kControlNames[c];
  return off;
}

// Milliseconds, used as the timeout for waits on a run or an add ending.
constexpr int kPatience = 60000;

// Conversions that last until the test lets them end (or the run is stopped).
struct HeldConversions {
  // Written by the test's thread and polled by the engine's worker threads, hence atomic.
  std::atomic<bool> mayEnd{false};
  engine::TFFmpegVCL::Converter converter() {
    // The lambda captures this, so the HeldConversions must outlive every task run with this
    // converter.
    return [this](const engine::TInputOptions&, const engine::TOutputOptions&, const engine::ConversionControl& control,
                  engine::ConversionProgress&) {
      // The 60 s deadline bounds the wait, so a test that never sets mayEnd or stops the run still
      // ends.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!mayEnd && !control.stopRequested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine::ConversionResult result;
      // The two flags never agree. A stop request gives stopped; otherwise, whether through mayEnd
      // or the deadline, the task reports finished.
      result.finished = !control.stopRequested();
      result.stopped = control.stopRequested();
      return result;
    };
  }
};

// The names of the disabled ones among every control an add or a run locks.
QStringList Disabled(const shell::TForm1& f) {
  // These object names are what kRunLocks and the expected lists refer to. Widgets come first, in
  // this order, then the actions from the loop below.
  QList<const QWidget*> widgets{f.bsSkinMenuSpeedButton1, f.bsSkinButton7,         f.bsSkinButton21, f.bsSkinButton8,
                                f.bsSkinButton2,          f.bsSkinButton3,         f.bsSkinButton4,  f.lvFiles,
                                f.bsSkinOfficeComboBox2,  f.bsSkinOfficeComboBox1, f.bsSkinButton5};
  // Adds the preset's list widget for each option parameter, in kOptionIndexOrder.
  for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder) widgets << f.presets().parameterList(p);
  QStringList off;
  for (const QWidget* w : widgets)
    if (!w->isEnabled()) off << w->objectName();
  // Actions are appended after all widgets, so a result such as {"bsSkinButton7",
  // "bsSkinButton21", "N9", "N26"} has widgets first.
  for (const QAction* a : {f.N2, f.N3, f.N21, f.N1111, f.N2222, f.N3331, f.N6, f.N7, f.N9, f.N10, f.N26, f.N12})
    if (!a->isEnabled()) off << a->objectName();
  return off;
}

// Everything a run leaves disabled. An add locks these plus bsSkinButton3, bsSkinButton4, lvFiles,
// N6 and N7, which the test adds itself. The list is sorted before it is compared.
const QStringList kRunLocks{"bsSkinMenuSpeedButton1",
                            "bsSkinButton7",
                            "bsSkinButton21",
                            "bsSkinButton8",
                            "bsSkinButton2",
                            "bsSkinOfficeComboBox2",
                            "bsSkinOfficeComboBox1",
                            "bsSkinButton5",
                            "bsSkinComboBox1",
                            "bsSkinComboBox2",
                            "bsSkinComboBox3",
                            "bsSkinComboBox4",
                            "bsSkinComboBox9",
                            "bsSkinComboBox10",
                            "N2",
                            "N3",
                            "N21",
                            "N1111",
                            "N2222",
                            "N3331",
                            "N9",
                            "N10",
                            "N26",
                            "N12"};

}  // namespace

// Each test gets a new window from init() and loses it in cleanup(). The clip is made once for all
// tests.
class TestControlLocks : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  // Made once in initTestCase inside media_, then copied or added by the tests.
  QString clip_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  // dialogs_ and f_ point into fixture_ and are valid only between init() and cleanup().
  testsupport::FakeDialogs* dialogs_ = nullptr;
  shell::TForm1* f_ = nullptr;

  // The engine's end of the run has been handled: "停止" is off again and the engine idle.
  bool runOver() const { return !f_->FFVCL->Working() && !f_->bsSkinButton10->isEnabled(); }

 private slots:
  void initTestCase() {
    clip_ = media_.filePath("clip.mp4");
    QString error;
    // If the clip cannot be made, the whole test case stops and shows MakeClip's error text.
    QVERIFY2(testsupport::MakeClip(clip_, 1, 160, 120, "25", true, &error), qPrintable(error));
  }
  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    dialogs_ = &fixture_->dialogs;
    f_ = fixture_->windows.form1.get();
    // The output folder the settings name may not exist yet, so it is created before any run
    // writes into it.
    QDir().mkpath(f_->settings().outputFolder());
  }
  // Destroying the fixture closes the window before the next init() builds a fresh one.
  void cleanup() { fixture_.reset(); }

  void reasonsCombine_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("disabled");
    // What start-up locks: the commands that need rows.
    const QStringList rowCommands{"Remove", "Rename", "Clear", "Start"};
    const QStringList settings{"Categories",   "Presets",    "FrameSize",  "VideoBitrate",      "FrameRate",
                               "AudioBitrate", "SampleRate", "AspectMode", "OutputFolderBrowse"};
    QStringList all;
    // An add locks every control, so "all" is every name in kControlNames order.
    for (const char* name : kControlNames) all << name;
    // The four lists a sound-only preset does not offer.
    const QStringList sound{"FrameSize", "VideoBitrate", "FrameRate", "AspectMode"};
    QTest::newRow("start-up") << QStringList() << rowCommands;
    QTest::newRow("rows") << QStringList{"-empty"} << QStringList();
    QTest::newRow("an add") << QStringList{"-empty", "+adding"} << all;
    QTest::newRow("an add into an empty list") << QStringList{"+adding"} << all;
    // The working reason locks the five commands and the settings reason locks the nine settings
    // controls. MoveUp, MoveDown and JobList stay free during a run.
    QTest::newRow("a run") << QStringList{"-empty", "+working", "+settings"}
                           << QStringList{"Add", "Remove", "Rename", "Clear", "Start"} + settings;
    QTest::newRow("a run stopping") << QStringList{"-empty", "+working", "+settings", "-settings"}
                                    << QStringList{"Add", "Remove", "Rename", "Clear", "Start"};
    // Once the run is over, the after-run reason keeps only Remove and Rename locked.
    QTest::newRow("after a run") << QStringList{"-empty", "+working", "+settings", "-settings", "-working", "+afterrun"}
                                 << QStringList{"Remove", "Rename"};
    // An add ending after the after-run reason is gone leaves nothing locked.
    QTest::newRow("a file added after a run")
        << QStringList{"-empty", "+afterrun", "+adding", "-afterrun", "-adding"} << QStringList();
    // The add is still going, so its lock on every control outlasts the run's end.
    QTest::newRow("the run ends during an add")
        << QStringList{"-empty", "+working", "+settings", "+adding", "-settings", "-working", "+afterrun"} << all;
    QTest::newRow("then the add ends, its files added")
        << QStringList{"-empty",   "+working",  "+settings", "+adding", "-settings",
                       "-working", "+afterrun", "-afterrun", "-adding"}
        << QStringList();
    // The add has ended, but the run's two reasons still lock their controls.
    QTest::newRow("the add ends during a run") << QStringList{"-empty", "+adding", "+working", "+settings", "-adding"}
                                               << QStringList{"Add", "Remove", "Rename", "Clear", "Start"} + settings;
    QTest::newRow("then the run ends") << QStringList{"-empty",  "+adding",   "+working", "+settings",
                                                      "-adding", "-settings", "-working", "+afterrun"}
                                       << QStringList{"Remove", "Rename"};
    QTest::newRow("a sound-only preset") << QStringList{"-empty", "+notoffered FrameSize", "+notoffered VideoBitrate",
                                                        "+notoffered FrameRate", "+notoffered AspectMode"}
                                         << sound;
    // Lifting the settings reason does not unlock the lists the preset still does not offer.
    QTest::newRow("a sound-only preset after a run") << QStringList{"-empty",
                                                                    "+notoffered FrameSize",
                                                                    "+notoffered VideoBitrate",
                                                                    "+notoffered FrameRate",
                                                                    "+notoffered AspectMode",
                                                                    "+settings",
                                                                    "-settings"}
                                                     << sound;
    // "-notoffered" with no control frees the frame-size list of that reason, yet the settings
    // reason still locks all nine.
    QTest::newRow("a preset offering every list during a run")
        << QStringList{"-empty", "+notoffered FrameSize", "+settings", "-notoffered"} << settings;
    // Setting a reason twice and clearing it once leaves it off: a reason is held as on or off,
    // not counted.
    QTest::newRow("a reason is a fact, not a count")
        << QStringList{"-empty", "+adding", "+adding", "-adding"} << QStringList();
    // A reason set on a control it does not concern changes nothing: Start and Clear stay enabled.
    QTest::newRow("a reason only locks what it concerns")
        << QStringList{"-empty", "+notoffered Start", "+afterrun Clear"} << QStringList();
  }
  void reasonsCombine() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, disabled);
    QCOMPARE(DisabledAfter(steps), disabled);
  }

  // A run and an add under way at once, their ends in either order: while the later one goes on
  // its own locks hold, and once both are over every control is free again but for removing and
  // renaming after a run that ended last, which wait for the next file added.
  void bothOverNothingStaysLocked_data() {
    QTest::addColumn<bool>("runEndsFirst");
    QTest::newRow("the run ends while the add still reads") << true;
    QTest::newRow("the add ends while the run converts") << false;
  }
  void bothOverNothingStaysLocked() {
    QFETCH(bool, runEndsFirst);
    // SLOW_SHARE_FS is given at build time. When it is empty there is no share to slow the add
    // down, so the test cannot run.
    if (QString(SLOW_SHARE_FS).isEmpty()) QSKIP("built without FUSE");
    QTemporaryDir folder;
    // Three files in the shared folder, so adding the folder after the first clip leaves 1 + 3 = 4
    // rows.
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) QVERIFY(QFile::copy(clip_, folder.filePath(name)));
    testsupport::SlowShare share(SLOW_SHARE_FS, folder.path(), media_.filePath("share"),
                                 media_.filePath("share-control"));
    if (!share.mounted()) QSKIP("FUSE cannot be mounted here");
    // Index 5 is a video preset, so every settings list is offered and locked only by the run or
    // the add.
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // a video preset: every list is offered
    dialogs_->openFileAnswers.push_back(clip_);
    f_->N2->trigger();
    // One row already added, so the empty-list reason is gone and nothing starts out disabled.
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Disabled(*f_), QStringList());
    HeldConversions conversions;
    QVERIFY(f_->FFVCL->SetConverter(conversions.converter()));
    // While "hold" is set, the add's reads from the share block. Telling an empty string releases
    // them.
    share.tell("hold");  // the add's reads wait until the test lets them go
    dialogs_->folderAnswers.push_back(share.path(QString()));

    if (runEndsFirst) {
      f_->bsSkinButton2->click();
      QVERIFY(f_->FFVCL->Working());
      // Called directly because the running conversion has the add buttons and actions disabled.
      f_->Button12Click();  // the hidden "添加整个目录": the run has the add commands locked
      QVERIFY(f_->jobList().addingFiles());
      // Lets the held conversions end, so the run finishes while the add is still blocked.
      conversions.mayEnd = true;
      QTRY_VERIFY_WITH_TIMEOUT(runOver(), kPatience);
      // The add still reads: everything it locks stays locked.
      QVERIFY(f_->jobList().addingFiles());
      QStringList addLocks = kRunLocks;
      addLocks << "bsSkinButton3"
               << "bsSkinButton4"
               << "lvFiles"
               << "N6"
               << "N7";
      // Disabled() lists widgets before actions, not in this order, so both sides are sorted.
      addLocks.sort();
      QStringList off = Disabled(*f_);
      off.sort();
      QCOMPARE(off, addLocks);
      share.tell(QString());
      QVERIFY(testsupport::AddOver(*f_, kPatience));
      // The first clip plus the three files in the folder.
      QCOMPARE(f_->lvFiles->rowCountValue(), 4);
      // The add ended last: its files were added, so the after-run lock on removing and renaming
      // is gone too.
      QCOMPARE(Disabled(*f_), QStringList());
    } else {
      f_->N21->trigger();
      QVERIFY(f_->jobList().addingFiles());
      // Called directly because the add has "开始" locked.
      f_->btnStartClick();  // the hidden "开始": the add has "开始" locked
      QVERIFY(f_->FFVCL->Working());
      // Releasing the reads lets the add reach the engine, which refuses files while it works, so
      // the add ends during the run.
      share.tell(QString());
      // The engine refuses a file while it works, which ends the add.
      QVERIFY(testsupport::AddOver(*f_, kPatience));
      QVERIFY(f_->FFVCL->Working());
      QStringList off = Disabled(*f_);
      off.sort();
      QStringList runLocks = kRunLocks;
      runLocks.sort();
      QCOMPARE(off, runLocks);
      conversions.mayEnd = true;
      QTRY_VERIFY_WITH_TIMEOUT(runOver(), kPatience);
      // The run ended last: removing and renaming (buttons 7 and 21, actions N9 and N26) wait for
      // the next file added.
      QCOMPARE(Disabled(*f_), QStringList({"bsSkinButton7", "bsSkinButton21", "N9", "N26"}));
    }
  }
};

// QTEST_MAIN builds a full QApplication, which the real window's widgets need.
QTEST_MAIN(TestControlLocks)
#include "tst_control_locks.moc"
