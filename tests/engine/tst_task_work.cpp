// Weighing a run's tasks against each other, so that a task followed only by much lighter ones
// is given the cores they leave as they end, as far as the tasks beside it leave them free.
#include <QtTest>

#include <vector>

#include "OutputOptionsFixture.h"
#include "engine/conversion/CodecThreadShare.h"
#include "engine/conversion/TaskWork.h"

using namespace engine;

// Declaring these types lets the data slots put them in columns and the test slots read them back
// with QFETCH.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(engine::TFileStreamInfo)

namespace {

// Builds a probed source of `seconds` length, kept in microseconds (3 s gives 3000000, fractions
// truncated). It counts one video stream when any of width, height or rate is positive, so
// Source(3, 0, 0, 25) has a picture stream of unknown size, while Source(3, 0, 0, 0) is sound
// alone.
TFileStreamInfo Source(double seconds, int width, int height, double rate, bool sound = true) {
  TFileStreamInfo in;
  in.Duration = static_cast<int64_t>(seconds * 1e6);
  in.VideoStreams = width > 0 || height > 0 || rate > 0 ? 1 : 0;
  in.AudioStreams = sound ? 1 : 0;
  in.VideoWidth = width;
  in.VideoHeight = height;
  in.VideoFrameRate = rate;
  return in;
}

// The kinds of output a run mixes, by the options a preset gives.
enum Kind { Mp4, Avi, Phone, Vcd, Mp3, Mp4FirstSecond, Avi50 };

// Starts from the fixture's options for a file name, whose extension picks the container, then
// overrides the fields each kind sets. Avi and Avi50 share "out.avi", and Mp4 and Mp4FirstSecond
// share "out.mp4", so each pair differs only by the switch below.
TOutputOptions OutputOf(Kind kind) {
  TOutputOptions o = Output(kind == Mp4 || kind == Mp4FirstSecond ? "out.mp4"
                            : kind == Phone                       ? "out.3gp"
                            : kind == Vcd                         ? "out.mpg"
                            : kind == Mp3                         ? "out.mp3"
                                                                  : "out.avi");
  switch (kind) {
    case Mp4FirstSecond:
      // The same count Source uses for one second, so this output takes the first second of the
      // source.
      o.TimeLength = 1000000;
      break;
    case Avi:
      o.VideoCodec = "mpeg4";
      break;
    case Avi50:
      o.VideoCodec = "mpeg4", o.FrameRate = "50";
      break;
    case Phone:
      o.VideoCodec = "h263", o.FrameSize = "176x144", o.FrameRate = "15";
      break;
    case Vcd:
      o.TargetType = ttVCD, o.NormType = ntPAL;
      break;
    case Mp3:
      o.DisableVideo = true;
      break;
    default:
      break;
  }
  return o;
}

}  // namespace

// Each `_data` slot fills rows that the slot of the same name without the suffix runs once per
// row, reading them with QFETCH.
class TestTaskWork : public QObject {
  Q_OBJECT

 private slots:
  // Which of two conversions is the more work: what the share of the cores goes by.
  void heavierOfTwo_data() {
    QTest::addColumn<TFileStreamInfo>("heavySource");
    QTest::addColumn<int>("heavyKind");
    QTest::addColumn<TFileStreamInfo>("lightSource");
    QTest::addColumn<int>("lightKind");
    // hd is 3 s of 1080p and sd is 6 s of 360p, both at 25 frames a second, so the rows that set
    // one against the other check that size outweighs length.
    const TFileStreamInfo hd = Source(3, 1920, 1080, 25), sd = Source(6, 640, 360, 25);
    QTest::newRow("x264 over MPEG-4 at one size") << hd << int(Mp4) << hd << int(Avi);
    QTest::newRow("the source's size over a phone's") << hd << int(Avi) << hd << int(Phone);
    QTest::newRow("1080p to MPEG-4 over 360p to a VCD") << hd << int(Avi) << sd << int(Vcd);
    QTest::newRow("a picture over the sound alone") << sd << int(Phone) << sd << int(Mp3);
    QTest::newRow("a VCD over the sound alone") << sd << int(Vcd) << sd << int(Mp3);
    QTest::newRow("longer over shorter") << Source(6, 1920, 1080, 25) << int(Mp4) << hd << int(Mp4);
    QTest::newRow("the whole over its first second") << hd << int(Mp4) << hd << int(Mp4FirstSecond);
    QTest::newRow("50 frames a second over 25") << hd << int(Avi50) << hd << int(Avi);
    QTest::newRow("a picture beside the sound over none")
        << hd << int(Avi) << Source(3, 1920, 1080, 25, false) << int(Avi);
  }
  void heavierOfTwo() {
    QFETCH(TFileStreamInfo, heavySource);
    QFETCH(int, heavyKind);
    QFETCH(TFileStreamInfo, lightSource);
    QFETCH(int, lightKind);
    // The kinds travel as int because Kind is not declared a metatype; they are cast back here.
    const double heavy = EstimateTaskWork(heavySource, OutputOf(Kind(heavyKind)));
    const double light = EstimateTaskWork(lightSource, OutputOf(Kind(lightKind)));
    // A light estimate of 0 would mean unknown work, so it must be positive for the comparison to
    // mean anything. On failure the message shows both values.
    QVERIFY2(light > 0 && heavy > light, qPrintable(QString("%1 against %2").arg(heavy).arg(light)));
  }

  // What reading did not tell leaves the work unknown (0), which weighs as much as any task.
  void unknownWork_data() {
    QTest::addColumn<TFileStreamInfo>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("known");
    // Each row with a missing length, size or rate asks for video and expects 0. Mp3 disables
    // video, so a missing frame rate leaves its work known.
    QTest::newRow("no length") << Source(0, 1920, 1080, 25) << int(Avi) << false;
    QTest::newRow("no picture size") << Source(3, 0, 0, 25) << int(Avi) << false;
    QTest::newRow("no frame rate") << Source(3, 1920, 1080, 0) << int(Avi) << false;
    QTest::newRow("no frame rate, sound alone wanted") << Source(3, 1920, 1080, 0) << int(Mp3) << true;
    QTest::newRow("sound only") << Source(3, 0, 0, 0) << int(Mp3) << true;
  }
  void unknownWork() {
    QFETCH(TFileStreamInfo, source);
    QFETCH(int, kind);
    QFETCH(bool, known);
    // Only whether the estimate is positive is compared, not its value.
    QCOMPARE(EstimateTaskWork(source, OutputOf(Kind(kind))) > 0, known);
  }

  // The tasks sharing the cores with the one at `index`: itself, and each later one by its work
  // against this one's, at most one each, up to `enough`.
  void weighedTasksLeft_data() {
    QTest::addColumn<std::vector<double>>("work");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("enough");
    QTest::addColumn<double>("left");
    QTest::newRow("alike") << std::vector<double>{5, 5, 5, 5} << 0 << 8.0 << 4.0;
    QTest::newRow("alike, more than at once") << std::vector<double>{5, 5, 5, 5, 5, 5} << 1 << 4.0 << 4.0;
    // Worked expectations. {10, 1, 1, 1} at 0: 1 + 3 × 1/10 = 1.3. {1, 10, 1}: the heavy one
    // counts as at most 1, giving 3. {0, 1, 1}: with its own work unknown, each later task counts
    // 1. {10, 0, 1}: 1 + 1 + 0.1 = 2.1, so a later unknown counts 1. Six alike tasks at index 1
    // leave 5, capped at `enough` 4.
    QTest::newRow("heavy before light ones") << std::vector<double>{10, 1, 1, 1} << 0 << 4.0 << 1.3;
    QTest::newRow("light before a heavy one") << std::vector<double>{1, 10, 1} << 0 << 4.0 << 3.0;
    QTest::newRow("own work unknown") << std::vector<double>{0, 1, 1} << 0 << 8.0 << 3.0;
    QTest::newRow("a later work unknown") << std::vector<double>{10, 0, 1} << 0 << 8.0 << 2.1;
    QTest::newRow("the last task") << std::vector<double>{3, 3} << 1 << 4.0 << 1.0;
    QTest::newRow("one at a time") << std::vector<double>{3, 3, 3} << 0 << 1.0 << 1.0;
  }
  void weighedTasksLeft() {
    QFETCH(std::vector<double>, work);
    QFETCH(int, index);
    QFETCH(double, enough);
    QFETCH(double, left);
    // QCOMPARE on doubles compares fuzzily, which lets sums such as 1 + 0.1 + 0.1 + 0.1 match 1.3.
    QCOMPARE(WeighedTasksLeft(work, index, enough), left);
  }

  // Eight cores, four at once: a heavy task followed by light ones takes the cores the running
  // tasks of its weight leave, between a full run's share and its weighed one.
  void shareBesideTheRunningTasks_data() {
    QTest::addColumn<std::vector<double>>("work");
    QTest::addColumn<int>("index");
    QTest::addColumn<std::vector<double>>("runningWork");
    QTest::addColumn<std::vector<int>>("runningThreads");
    QTest::addColumn<int>("threads");
    using W = std::vector<double>;
    using T = std::vector<int>;
    const W tail{8, 8, 8, 1, 1, 1};  // the later tasks weigh 1.375 tasks: 6 cores
    // An expected 0 is what the row names call every core.
    QTest::newRow("nothing running: every core") << tail << 2 << W{} << T{} << 0;
    // 8 cores less the 2 in use leaves 6. With 2 and 3 in use, 3 are left.
    QTest::newRow("a heavy task on two: what the later tasks leave") << tail << 2 << W{8} << T{2} << 6;
    QTest::newRow("heavy tasks on two and three: what they leave") << tail << 2 << W{8, 8} << T{2, 3} << 3;
    QTest::newRow("a heavy task on every core: half by weight") << tail << 2 << W{8} << T{0} << 4;
    QTest::newRow("a light task: every core, it ends first") << tail << 2 << W{1} << T{6} << 0;
    QTest::newRow("half the weight: two thirds by weight") << tail << 2 << W{4} << T{4} << 5;
    // A full run's share is 8 cores over 4 at once, 2. Unknown work on 6 cores leaves exactly
    // that. On 4 cores it leaves 4, which is expected instead.
    QTest::newRow("unknown work: a full run's share") << tail << 2 << W{0} << T{6} << 2;
    QTest::newRow("unknown work: or what it leaves") << tail << 2 << W{0} << T{4} << 4;
    const W mixed{8, 8, 8, 1, 8, 8, 8};
    // Index 3 is the light task in mixed. Three heavy tasks on 2, 3 and 3 cores take all 8, yet 1
    // core is still expected.
    QTest::newRow("a light task beside heavy ones: one core") << mixed << 3 << W{8, 8, 8} << T{2, 3, 3} << 1;
    QTest::newRow("a light task beside a heavy one on two: a full run's share") << mixed << 3 << W{8} << T{2} << 2;
    QTest::newRow("a heavy task and light ones: half by weight") << mixed << 2 << W{8, 2, 2} << T{0, 1, 1} << 4;
    QTest::newRow("two heavy tasks and a light one: a third by weight")
        << mixed << 2 << W{8, 8, 2} << T{4, 3, 1} << 3;
    QTest::newRow("alike tasks: a full run's share") << W{5, 5, 5, 5, 5, 5} << 2 << W{5, 5, 5} << T{2, 2, 2} << 2;
    QTest::newRow("the last two: no less than half, above their weight")
        << W{8, 8, 8, 8} << 2 << W{8, 8} << T{2, 2} << 4;
    // The final index of a two-task run gets every core, as in "nothing running".
    QTest::newRow("the last task: every core, as today") << W{5, 5} << 1 << W{5} << T{2} << 0;
  }
  void shareBesideTheRunningTasks() {
    QFETCH(std::vector<double>, work);
    QFETCH(int, index);
    QFETCH(std::vector<double>, runningWork);
    QFETCH(std::vector<int>, runningThreads);
    QFETCH(int, threads);
    std::vector<RunningTask> running;
    // The two vectors are paired by index into RunningTask values; each row gives them the same
    // length.
    for (std::size_t i = 0; i < runningWork.size(); ++i) running.push_back({runningWork[i], runningThreads[i]});
    // Eight cores and four tasks at once, as the comment above the data slot states.
    QCOMPARE(CodecThreadsForTask(8, 4, work, index, running), threads);
  }
};

// The generated main runs every private slot without a GUI application. The .moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestTaskWork)
#include "tst_task_work.moc"
