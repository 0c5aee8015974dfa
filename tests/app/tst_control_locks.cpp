// The enabled state of the controls that an add, a run and the preset all lock: each combines
// every reason that locks it, so that whichever ends last, nothing stays locked once all are over.
#include <QMap>
#include <QtTest>

#include "shell/ControlLocks.h"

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
  const QMap<QString, LockReason> reasons{
      {"adding", LockReason::Adding},   {"working", LockReason::RunWorking}, {"settings", LockReason::RunSettings},
      {"empty", LockReason::EmptyList}, {"afterrun", LockReason::AfterRun},  {"notoffered", LockReason::NotOffered}};
  shell::ControlLocks locks;
  for (const QString& step : steps) {
    const QStringList words = step.mid(1).split(' ');
    const bool on = step.startsWith('+');
    if (words.size() == 1) {
      locks.set(reasons.value(words[0]), on);
    } else {
      for (std::size_t c = 0; c < shell::kControlCount; ++c)
        if (words[1] == kControlNames[c]) locks.set(static_cast<Control>(c), reasons.value(words[0]), on);
    }
  }
  QStringList off;
  for (std::size_t c = 0; c < shell::kControlCount; ++c)
    if (!locks.enabled(static_cast<Control>(c))) off << kControlNames[c];
  return off;
}

}  // namespace

class TestControlLocks : public QObject {
  Q_OBJECT

 private slots:
  void reasonsCombine_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("disabled");
    const QStringList rowCommands{"Remove", "Rename", "Clear", "Start"};
    const QStringList settings{"Categories",   "Presets",    "FrameSize",  "VideoBitrate",      "FrameRate",
                               "AudioBitrate", "SampleRate", "AspectMode", "OutputFolderBrowse"};
    QStringList all;
    for (const char* name : kControlNames) all << name;
    const QStringList sound{"FrameSize", "VideoBitrate", "FrameRate", "AspectMode"};
    QTest::newRow("start-up") << QStringList() << rowCommands;
    QTest::newRow("rows") << QStringList{"-empty"} << QStringList();
    QTest::newRow("an add") << QStringList{"-empty", "+adding"} << all;
    QTest::newRow("an add into an empty list") << QStringList{"+adding"} << all;
    QTest::newRow("a run") << QStringList{"-empty", "+working", "+settings"}
                           << QStringList{"Add", "Remove", "Rename", "Clear", "Start"} + settings;
    QTest::newRow("a run stopping") << QStringList{"-empty", "+working", "+settings", "-settings"}
                                    << QStringList{"Add", "Remove", "Rename", "Clear", "Start"};
    QTest::newRow("after a run") << QStringList{"-empty", "+working", "+settings", "-settings", "-working", "+afterrun"}
                                 << QStringList{"Remove", "Rename"};
    QTest::newRow("a file added after a run")
        << QStringList{"-empty", "+afterrun", "+adding", "-afterrun", "-adding"} << QStringList();
    QTest::newRow("the run ends during an add")
        << QStringList{"-empty", "+working", "+settings", "+adding", "-settings", "-working", "+afterrun"} << all;
    QTest::newRow("then the add ends, its files added")
        << QStringList{"-empty",   "+working",  "+settings", "+adding", "-settings",
                       "-working", "+afterrun", "-afterrun", "-adding"}
        << QStringList();
    QTest::newRow("the add ends during a run") << QStringList{"-empty", "+adding", "+working", "+settings", "-adding"}
                                               << QStringList{"Add", "Remove", "Rename", "Clear", "Start"} + settings;
    QTest::newRow("then the run ends") << QStringList{"-empty",  "+adding",   "+working", "+settings",
                                                      "-adding", "-settings", "-working", "+afterrun"}
                                       << QStringList{"Remove", "Rename"};
    QTest::newRow("a sound-only preset") << QStringList{"-empty", "+notoffered FrameSize", "+notoffered VideoBitrate",
                                                        "+notoffered FrameRate", "+notoffered AspectMode"}
                                         << sound;
    QTest::newRow("a sound-only preset after a run") << QStringList{"-empty",
                                                                    "+notoffered FrameSize",
                                                                    "+notoffered VideoBitrate",
                                                                    "+notoffered FrameRate",
                                                                    "+notoffered AspectMode",
                                                                    "+settings",
                                                                    "-settings"}
                                                     << sound;
    QTest::newRow("a preset offering every list during a run")
        << QStringList{"-empty", "+notoffered FrameSize", "+settings", "-notoffered"} << settings;
    QTest::newRow("a reason is a fact, not a count")
        << QStringList{"-empty", "+adding", "+adding", "-adding"} << QStringList();
    QTest::newRow("a reason only locks what it concerns")
        << QStringList{"-empty", "+notoffered Start", "+afterrun Clear"} << QStringList();
  }
  void reasonsCombine() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, disabled);
    QCOMPARE(DisabledAfter(steps), disabled);
  }
};

QTEST_MAIN(TestControlLocks)
#include "tst_control_locks.moc"
