#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "EngineRunSupport.h"
#include "engine/common/FFLogger.h"
#include "engine/conversion/CodecThreadShare.h"
#include "engine/conversion/FFmpegVCL.h"
#include "engine/media/TAVProbe.h"
#include "support/TestMedia.h"

using namespace std::chrono_literals;
using enginetest::ConversionWatch;
using enginetest::Notice;
using enginetest::Recorder;
using enginetest::TimedQueue;

Q_DECLARE_METATYPE(engine::TThreadPriority)

namespace {

constexpr auto kRunTimeout = 120s;  // generous: the suite also runs under ThreadSanitizer

std::string Str(const QString& s) { return s.toStdString(); }

int64_t ProbedDuration(const std::string& path) {
  engine::TAVProbe probe;
  return probe.LoadFile(path, "") ? probe.FileStreamInfo.Duration : -1;
}

}  // namespace

class TestEngineRun : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string video2s_, video1s_, tone1s_;

  std::string Path(const QString& name) const { return Str(dir_.filePath(name)); }

  // Adds `input` as a task with the output `output` (a name inside the test folder); returns the index.
  int AddConverting(engine::TFFmpegVCL& e, const std::string& input, const QString& output,
                    const std::function<void(engine::TOutputOptions&)>& adjust = {}) {
    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    const int task = e.AddTask(input, in);
    if (task < 0) return task;
    engine::TOutputOptions out;
    engine::ResetOutputOptions(out);
    if (adjust) adjust(out);
    e.SetOutputFile(task, Path(output), out);
    return task;
  }

  // Runs until the run's final notification has been handled.
  static bool RunToEnd(TimedQueue& q, Recorder& r, int run) {
    return q.RunUntil([&] { return r.AllDone(run); }, kRunTimeout);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QString error;
    video2s_ = Path("video2s.mp4");
    video1s_ = Path("video1s.avi");
    tone1s_ = Path("tone1s.wav");
    QVERIFY2(testsupport::MakeClip(QString::fromStdString(video2s_), 2, 160, 120, "25", true, &error),
             qPrintable(error));
    QVERIFY2(testsupport::MakeClip(QString::fromStdString(video1s_), 1, 160, 120, "25", true, &error),
             qPrintable(error));
    QVERIFY2(testsupport::MakeClip(QString::fromStdString(tone1s_), 1, 0, 0, "25", true, &error), qPrintable(error));
  }

  // Three tasks, the middle one without a usable output: every task ends exactly once, progress
  // comes only before its task's end, and the final notification comes last, once, to an idle engine.
  void notificationContract_data() {
    QTest::addColumn<QString>("brokenKind");
    QTest::newRow("output refused") << "refused";
    QTest::newRow("no output set") << "unset";
    QTest::newRow("output folder missing") << "missing-folder";
  }
  void notificationContract() {
    QFETCH(QString, brokenKind);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QCOMPARE(AddConverting(e, video2s_, "contract0.avi"), 0);

    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    QCOMPARE(e.AddTask(video1s_, in), 1);
    QCOMPARE(in.FileName, video1s_);
    std::string expectedMessage;
    if (brokenKind != "unset") {
      engine::TOutputOptions out;
      engine::ResetOutputOptions(out);
      std::string path = Path("contract1.avi");
      if (brokenKind == "refused") out.FrameSize = "wide*tall";
      if (brokenKind == "missing-folder") path = Path("no-such-folder/contract1.avi");
      // A refused output is known at once; a folder that does not exist shows only when the
      // conversion opens the file.
      const bool accepted = e.SetOutputFile(1, path, out);
      QCOMPARE(out.FileName, path);
      QCOMPARE(accepted, brokenKind == "missing-folder");
      if (!accepted) expectedMessage = e.LastErrMsg;
    }
    QCOMPARE(AddConverting(e, tone1s_, "contract2.mp3"), 2);

    QVERIFY(e.Start(2));
    const int run = e.RunNumber();
    QVERIFY(RunToEnd(q, r, run));
    q.RunPending();

    // Nothing after the final notification, and it came exactly once.
    QCOMPARE(r.CountAllDone(run), 1);
    const Notice& last = r.notices.back();
    QCOMPARE(last.kind, Notice::Terminate);
    QCOMPARE(last.end.TaskIndex, -1);
    QVERIFY(last.end.Finished);
    QVERIFY(!last.end.Exception);
    QVERIFY(last.end.ExceptionMsg.empty());
    QVERIFY(!last.engineWorkingAtAllDone);
    QVERIFY(!last.enginePausedAtAllDone);
    QVERIFY(last.clearTasksInAllDone);
    QCOMPARE(e.TaskCount(), 0);

    for (int task = 0; task < 3; ++task) {
      QCOMPARE(r.CountTerminates(run, task), 1);
      // Progress only before the task's end, with growing figures and its own index.
      bool ended = false;
      int64_t lastDuration = -1, lastSize = -1;
      for (const Notice& n : r.notices) {
        if (n.kind == Notice::Terminate && n.end.TaskIndex == task) ended = true;
        if (n.kind != Notice::Progress || n.progress.TaskIndex != task) continue;
        QVERIFY2(!ended, "progress after the task's end");
        QVERIFY(n.progress.CurrentDuration >= lastDuration);
        QVERIFY(n.progress.CurrentSize >= lastSize);
        lastDuration = n.progress.CurrentDuration;
        lastSize = n.progress.CurrentSize;
      }
      // Posting times are read a little after the engine's own clock, so a loaded machine may
      // bring two closer than 500 ms; without any limit they would come milliseconds apart. The
      // final report of a task that ran to its end comes whenever the task ends.
      const auto progress = r.Of(run, Notice::Progress, task);
      const std::size_t paced = progress.size() - (task == 1 ? 0 : 1);
      for (std::size_t i = 1; i < paced; ++i)
        QVERIFY2(progress[i].posted - progress[i - 1].posted >= 250ms, "progress more often than every 500 ms");
    }

    for (int task : {0, 2}) {
      const Notice end = r.Of(run, Notice::Terminate, task).front();
      QVERIFY2(end.end.Finished && !end.end.Exception, end.end.ExceptionMsg.c_str());
      const auto progress = r.Of(run, Notice::Progress, task);
      QVERIFY(!progress.empty());
      const int64_t total = task == 0 ? 2'000'000 : 1'000'000;
      for (const Notice& p : progress) {
        QVERIFY(std::llabs(p.progress.TotalDuration - total) < total / 10);
        QVERIFY(p.progress.CurrentDuration >= 0 && p.progress.CurrentDuration <= total + total / 10);
      }
      const std::string output = Path(task == 0 ? "contract0.avi" : "contract2.mp3");
      QVERIFY(std::llabs(ProbedDuration(output) - total) < total / 5);
      // The last report, just before the end, carries the final figures, even when the task took
      // less than one progress interval.
      const Notice& final = progress.back();
      QCOMPARE(final.progress.CurrentSize, int64_t(std::filesystem::file_size(output)));
      QVERIFY2(std::llabs(final.progress.CurrentDuration - total) < total / 10,
               qPrintable(QString::number(final.progress.CurrentDuration)));
    }

    const Notice broken = r.Of(run, Notice::Terminate, 1).front();
    QVERIFY(!broken.end.Finished);
    QVERIFY(broken.end.Exception);
    QVERIFY(!broken.end.ExceptionMsg.empty());
    if (!expectedMessage.empty()) QCOMPARE(broken.end.ExceptionMsg, expectedMessage);
    if (brokenKind == "unset") QVERIFY(broken.end.ExceptionMsg.find(video1s_) != std::string::npos);
    if (brokenKind == "missing-folder") QVERIFY(broken.end.ExceptionMsg.find("no-such-folder") != std::string::npos);
    QVERIFY(r.Of(run, Notice::Progress, 1).empty() || brokenKind == "missing-folder");
    QVERIFY(!std::filesystem::exists(Path("contract1.avi")));
    QVERIFY(!std::filesystem::exists(Path("no-such-folder/contract1.avi")));
  }

  // A file the engine cannot read gives no task; the reason is left for the caller.
  void addTaskRefusesUnreadableInput_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("missing file") << "no-such-file.avi";
    QTest::newRow("not a media file") << "notes.txt";
    QTest::newRow("empty name") << "";
  }
  void addTaskRefusesUnreadableInput() {
    QFETCH(QString, input);
    QFile notes(dir_.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("plain text, no media\n");
    notes.close();
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    QCOMPARE(e.AddTask(input.isEmpty() ? std::string() : Path(input), in), -1);
    QVERIFY(!e.LastErrMsg.empty());
    QCOMPARE(e.TaskCount(), 0);
    engine::TOutputOptions out;
    engine::ResetOutputOptions(out);
    QVERIFY(!e.SetOutputFile(0, Path("refused.avi"), out));
    QVERIFY(e.LastErrMsg.find("out of range") != std::string::npos);
  }

  // A task made from a probe's result, or from a row's file checked when it was added, takes the
  // file without reading it again: a file changed or gone since then shows only when the run
  // reaches its task, which ends with the reason while the other tasks convert.
  void tasksTakenOverWithoutReadingAgain_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("added");
    QTest::newRow("probed, then replaced by text") << "probed" << true;
    QTest::newRow("checked earlier, gone now") << "checked" << true;
    QTest::newRow("probe that failed") << "probe failed" << false;
    QTest::newRow("probed as another format") << "other format" << false;
    QTest::newRow("checked, no name") << "no name" << false;
  }
  void tasksTakenOverWithoutReadingAgain() {
    QFETCH(QString, how);
    QFETCH(bool, added);
    const std::string doomed = Path("taken-over.mp4");
    std::filesystem::remove(doomed);
    std::filesystem::copy_file(video2s_, doomed);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QCOMPARE(AddConverting(e, tone1s_, "before-taken-over.mp3"), 0);

    engine::TAVProbe probe;
    QVERIFY(probe.LoadFile(doomed, how == "other format" ? "mov" : ""));
    QCOMPARE(probe.FileName, doomed);
    if (how == "probe failed") QVERIFY(!probe.LoadFile(Path("no-such-file.mp4"), ""));
    if (how == "probed") {
      std::filesystem::remove(doomed);
      std::ofstream(doomed) << "no media any more\n";
    }
    if (how == "checked") std::filesystem::remove(doomed);
    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    const int task = how == "checked"   ? e.AddCheckedTask(doomed, in)
                     : how == "no name" ? e.AddCheckedTask(std::string(), in)
                                        : e.AddTask(probe, in);
    QCOMPARE(task, added ? 1 : -1);
    if (!added) {
      QVERIFY(!e.LastErrMsg.empty());
      QCOMPARE(e.TaskCount(), 1);
      return;
    }
    QCOMPARE(in.FileName, doomed);
    engine::TOutputOptions out;
    engine::ResetOutputOptions(out);
    QVERIFY(e.SetOutputFile(task, Path("taken-over.avi"), out));
    QCOMPARE(AddConverting(e, tone1s_, "after-taken-over.mp3"), 2);

    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(RunToEnd(q, r, run));
    const auto end = r.Of(run, Notice::Terminate, 1);
    QCOMPARE(end.size(), std::size_t(1));
    QVERIFY(!end[0].end.Finished);
    QVERIFY(end[0].end.Exception);
    QVERIFY2(end[0].end.ExceptionMsg.find("taken-over.mp4") != std::string::npos, end[0].end.ExceptionMsg.c_str());
    QVERIFY(!std::filesystem::exists(Path("taken-over.avi")));
    for (int other : {0, 2}) QVERIFY(r.Of(run, Notice::Terminate, other).front().end.Finished);
  }

  // Adding checks the input and closes it again: a long list holds no open files.
  void tasksHoldNoOpenFiles() {
    const auto openFiles = [] {
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    const auto before = openFiles();
    for (int i = 0; i < 100; ++i)
      QCOMPARE(AddConverting(e, i % 2 ? video1s_ : tone1s_, QString("many%1.mp3").arg(i)), i);
    QCOMPARE(openFiles(), before);
  }

  // A task converted to the end of a cut-short input counts as finished and carries the reason.
  void finishedWithWarningReportsBoth() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QVERIFY(e.SetConverter([](const engine::TInputOptions&, const engine::TOutputOptions&,
                              const engine::ConversionControl&, engine::ConversionProgress&) {
      engine::ConversionResult result;
      result.finished = true;
      result.warning = "input ended early";
      return result;
    }));
    QCOMPARE(AddConverting(e, video1s_, "warned.avi"), 0);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(RunToEnd(q, r, run));
    const auto end = std::find_if(r.notices.begin(), r.notices.end(),
                                  [](const Notice& n) { return n.kind == Notice::Terminate && n.end.TaskIndex == 0; });
    QVERIFY(end != r.notices.end());
    QVERIFY(end->end.Finished);
    QVERIFY(end->end.Exception);
    QCOMPARE(QString::fromStdString(end->end.ExceptionMsg), QString("input ended early"));
  }

  // After Stop, a task whose finishing failed reports that error; a plainly stopped one does not.
  void stoppedTaskReportsAFailureWhileFinishing_data() {
    QTest::addColumn<bool>("finishingFails");
    QTest::newRow("finishing fails") << true;
    QTest::newRow("stopped cleanly") << false;
  }

  void stoppedTaskReportsAFailureWhileFinishing() {
    QFETCH(bool, finishingFails);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    std::atomic<bool> converting{false};
    QVERIFY(e.SetConverter([&](const engine::TInputOptions&, const engine::TOutputOptions&,
                               const engine::ConversionControl& control, engine::ConversionProgress&) {
      converting = true;
      while (!control.stopRequested()) std::this_thread::sleep_for(1ms);
      engine::ConversionResult result;
      if (finishingFails)
        result.error = "Writing the end of the file failed";
      else
        result.stopped = true;
      return result;
    }));
    QCOMPARE(AddConverting(e, video1s_, "stopfail.avi"), 0);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    const auto deadline = enginetest::Clock::now() + 30s;
    while (!converting && enginetest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    QVERIFY(converting);
    e.Stop(false);
    QVERIFY(RunToEnd(q, r, run));
    const auto ends = r.Of(run, Notice::Terminate, 0);
    QCOMPARE(ends.size(), std::size_t(1));
    QVERIFY(!ends[0].end.Finished);
    QCOMPARE(ends[0].end.Exception, finishingFails);
    QCOMPARE(QString::fromStdString(ends[0].end.ExceptionMsg),
             finishingFails ? QString("Writing the end of the file failed") : QString());
  }

  // A pause and a stop reach a task wherever it waits, at once: the engine wakes it. The task
  // here waits for nothing but the wake, so without it the pause and the stop would not arrive.
  void pauseAndStopWakeAWaitingTask() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    std::mutex m;
    std::condition_variable woken;
    std::atomic<bool> waiting{false}, sawPause{false}, resumed{false}, sawStop{false};
    QVERIFY(e.SetConverter([&](const engine::TInputOptions&, const engine::TOutputOptions&,
                               const engine::ConversionControl& control, engine::ConversionProgress&) {
      control.wakeOnChange([&] {
        { std::lock_guard lock(m); }
        woken.notify_all();
      });
      std::unique_lock lock(m);
      waiting = true;
      sawPause = woken.wait_for(lock, 60s, [&] { return control.pauseRequested(); });
      lock.unlock();
      control.pausePoint();  // held until resumed
      resumed = true;
      lock.lock();
      sawStop = woken.wait_for(lock, 60s, [&] { return control.stopRequested(); });
      lock.unlock();
      control.wakeOnChange({});
      engine::ConversionResult result;
      result.stopped = true;
      return result;
    }));
    QCOMPARE(AddConverting(e, video1s_, "woken.avi"), 0);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    const auto until = [](const std::atomic<bool>& flag) {
      const auto deadline = enginetest::Clock::now() + 30s;
      while (!flag && enginetest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
      return flag.load();
    };
    QVERIFY(until(waiting));
    e.Pause();
    QVERIFY2(until(sawPause), "the pause did not wake the task");
    QVERIFY(!resumed);
    e.Resume();
    QVERIFY(until(resumed));
    e.Stop(false);
    QVERIFY(RunToEnd(q, r, run));
    QVERIFY2(sawStop, "the stop did not wake the task");
    const auto ends = r.Of(run, Notice::Terminate, 0);
    QCOMPARE(ends.size(), std::size_t(1));
    QVERIFY(!ends[0].end.Finished);
    QVERIFY(!ends[0].end.Exception);
  }

  void emptyListEndsAtOnce() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QVERIFY(e.Start(3));
    QVERIFY(!e.Working());
    QVERIFY(RunToEnd(q, r, e.RunNumber()));
    QCOMPARE(r.notices.size(), std::size_t(1));
  }

  // Tasks start in index order, never more at once than asked, and as many as asked do run at once.
  void threadCountLimitsSimultaneousTasks_data() {
    QTest::addColumn<int>("threadCount");
    QTest::addColumn<int>("expectedAtOnce");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("zero counts as one") << 0 << 1;
    QTest::newRow("negative counts as one") << -4 << 1;
    QTest::newRow("more threads than tasks") << 12 << 5;
  }
  void threadCountLimitsSimultaneousTasks() {
    QFETCH(int, threadCount);
    QFETCH(int, expectedAtOnce);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    watch.RequireSimultaneousStart(expectedAtOnce);
    // Five distinct files, so that each conversion tells which task it is.
    std::vector<std::string> inputs;
    for (int i = 0; i < 5; ++i) {
      const std::string& source = i % 2 ? tone1s_ : video1s_;
      inputs.push_back(Path(QString("limit-source%1%2").arg(i).arg(i % 2 ? ".wav" : ".avi")));
      std::filesystem::copy_file(source, inputs.back(), std::filesystem::copy_options::overwrite_existing);
      QCOMPARE(AddConverting(e, inputs.back(), QString("limit%1.%2").arg(i).arg(i % 2 ? "mp3" : "avi")), i);
    }
    QVERIFY(e.Start(threadCount));
    QVERIFY(RunToEnd(q, r, e.RunNumber()));

    // Workers take tasks in index order; simultaneous takers may reach the conversion in either
    // order, so a task starts at most (threads - 1) places away from its index.
    const auto entries = watch.entries();
    QCOMPARE(entries.size(), inputs.size());
    for (std::size_t position = 0; position < entries.size(); ++position) {
      const auto task = std::find(inputs.begin(), inputs.end(), entries[position].input) - inputs.begin();
      QVERIFY(std::abs(int(task) - int(position)) < expectedAtOnce);
    }
    QVERIFY(watch.simultaneousStartReached());
    QCOMPARE(watch.maxSimultaneous(), expectedAtOnce);
    for (int task = 0; task < int(inputs.size()); ++task) {
      const auto end = r.Of(e.RunNumber(), Notice::Terminate, task);
      QCOMPARE(end.size(), std::size_t(1));
      QVERIFY2(end.front().end.Finished, end.front().end.ExceptionMsg.c_str());
    }
  }

  // A task's codec threads: its share of the cores among the tasks at once, and once fewer tasks
  // are left to start than run at once, the share those last tasks will have when the others
  // have ended; the cores to itself means FFmpeg's automatic choice, as for a task alone.
  void codecThreadsFollowTheTasksLeft_data() {
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<double>("tasksLeft");
    QTest::addColumn<int>("threads");
    QTest::newRow("one at a time") << 8 << 1 << 40.0 << 0;
    QTest::newRow("one at a time, last task") << 8 << 1 << 1.0 << 0;
    QTest::newRow("four of many") << 8 << 4 << 40.0 << 2;
    QTest::newRow("eight of many") << 8 << 8 << 40.0 << 1;
    QTest::newRow("as many left as at once") << 8 << 8 << 8.0 << 1;
    QTest::newRow("four left of eight at once") << 8 << 8 << 4.0 << 2;
    QTest::newRow("three left: nearest share") << 8 << 8 << 3.0 << 3;
    QTest::newRow("two left") << 8 << 8 << 2.0 << 4;
    QTest::newRow("last task of eight at once") << 8 << 8 << 1.0 << 0;
    QTest::newRow("last task of four at once") << 8 << 4 << 1.0 << 0;
    QTest::newRow("three at once: 2.67 rounds up") << 8 << 3 << 10.0 << 3;
    QTest::newRow("five at once: 1.6 rounds up") << 8 << 5 << 10.0 << 2;
    QTest::newRow("six at once: 1.33 rounds down") << 8 << 6 << 10.0 << 1;
    QTest::newRow("six cores, four at once") << 6 << 4 << 10.0 << 2;
    QTest::newRow("more at once than cores") << 4 << 8 << 40.0 << 1;
    QTest::newRow("two cores, many at once") << 2 << 16 << 40.0 << 1;
    QTest::newRow("one core, two at once") << 1 << 2 << 5.0 << 1;
    QTest::newRow("one core, last task") << 1 << 2 << 1.0 << 0;
    QTest::newRow("core count unknown") << 0 << 4 << 10.0 << 1;
    // Later tasks much lighter than this one count in part.
    QTest::newRow("heavy task before light ones") << 8 << 4 << 1.45 << 6;
    QTest::newRow("lighter ones, still four at once") << 8 << 4 << 6.5 << 2;
    QTest::newRow("nearly alone") << 8 << 8 << 1.04 << 0;
    QTest::newRow("between two and three") << 8 << 8 << 2.5 << 3;
  }
  void codecThreadsFollowTheTasksLeft() {
    QFETCH(int, cores);
    QFETCH(int, atOnce);
    QFETCH(double, tasksLeft);
    QFETCH(int, threads);
    QCOMPARE(engine::CodecThreadsPerTask(cores, atOnce, tasksLeft), threads);
  }

  // The run gives each task its threads as it starts: a fake conversion reports what it was
  // given. Alike tasks never take less than their part of the cores among the tasks at once, or
  // among the tasks left once fewer are left; a task that starts while fewer convert takes its
  // part among those. The tasks that run beside the last one end only once it has started, so
  // that it starts while they still convert, as a long task after short ones does; it gets the
  // automatic choice all the same.
  void runGivesLateTasksTheCoresLeft_data() {
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("tasks");
    QTest::newRow("one at a time") << 1 << 3;
    QTest::newRow("three at once") << 3 << 7;
    QTest::newRow("eight at once, nine tasks") << 8 << 9;
    QTest::newRow("more at once than tasks") << 6 << 4;
  }
  void runGivesLateTasksTheCoresLeft() {
    QFETCH(int, atOnce);
    QFETCH(int, tasks);
    const int simultaneous = std::min(atOnce, tasks);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    std::vector<std::string> inputs;
    for (int i = 0; i < tasks; ++i) {
      inputs.push_back(Path(QString("share-source%1.avi").arg(i)));
      std::filesystem::copy_file(video1s_, inputs.back(), std::filesystem::copy_options::overwrite_existing);
      QCOMPARE(AddConverting(e, inputs.back(), QString("share%1.avi").arg(i)), i);
    }
    std::mutex mutex;
    std::condition_variable lastStarted;
    std::vector<int> given(static_cast<std::size_t>(tasks), -1);
    int besideTheLast = 0;  // tasks that were converting when the last one started
    QVERIFY(e.SetConverter([&](const engine::TInputOptions& in, const engine::TOutputOptions&,
                               const engine::ConversionControl& control, engine::ConversionProgress&) {
      const int task = int(std::find(inputs.begin(), inputs.end(), in.FileName) - inputs.begin());
      std::unique_lock lock(mutex);
      given[static_cast<std::size_t>(task)] = control.maxCodecThreads;
      if (task == tasks - 1) {
        lastStarted.notify_all();
      } else if (tasks > simultaneous && task > tasks - 1 - simultaneous) {
        if (lastStarted.wait_for(lock, 30s, [&] { return given.back() != -1; })) ++besideTheLast;
      }
      engine::ConversionResult result;
      result.finished = true;
      return result;
    }));
    QVERIFY(e.Start(atOnce));
    QVERIFY(RunToEnd(q, r, e.RunNumber()));

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto coresOf = [cores](int bound) { return bound == 0 ? cores : bound; };
    for (int task = 0; task < tasks; ++task) {
      const int threads = given[static_cast<std::size_t>(task)];
      QVERIFY2(threads >= 0 && threads <= cores, qPrintable(QString::number(threads)));
      QVERIFY2(coresOf(threads) >= coresOf(engine::CodecThreadsPerTask(cores, simultaneous, tasks - task)),
               qPrintable(QString("task %1: %2").arg(task).arg(threads)));
      const auto end = r.Of(e.RunNumber(), Notice::Terminate, task);
      QCOMPARE(end.size(), std::size_t(1));
      QVERIFY(end.front().end.Finished);
    }
    QCOMPARE(given.back(), 0);
    QCOMPARE(besideTheLast, tasks > simultaneous ? simultaneous - 1 : 0);
  }

  // A picture starting beside short sounds, or followed only by them, takes more than a full
  // run's share: it weighs far more than they do, and they end long before it. The sounds after
  // it take their plain part of the cores. The weights come from reading the files when they
  // were added, also when the run's tasks are added again without reading (as the window's run
  // does). Every task waits for the others to start, so each starts beside those before it.
  void runWeighsTheTasks_data() {
    QTest::addColumn<int>("heavy");
    QTest::addColumn<bool>("addedAgain");
    QTest::newRow("picture first") << 0 << false;
    QTest::newRow("picture first, added again without reading") << 0 << true;
    QTest::newRow("picture beside a sound") << 1 << false;
  }
  void runWeighsTheTasks() {
    QFETCH(int, heavy);
    QFETCH(bool, addedAgain);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (cores < 4) QSKIP("needs four cores to tell the shares apart");
    constexpr int kTasks = 4;
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    // x264 pictures against short sounds: each sound is a small fraction of the picture's work.
    auto add = [&](bool again) {
      for (int i = 0; i < kTasks; ++i) {
        const bool picture = i == heavy;
        const std::string input = picture ? video2s_ : tone1s_;
        const QString output = QString(picture ? "weighed%1.mp4" : "weighed%1.mp3").arg(i);
        if (!again) {
          QCOMPARE(AddConverting(e, input, output), i);
          continue;
        }
        engine::TInputOptions in;
        engine::ResetInputOptions(in);
        QCOMPARE(e.AddCheckedTask(input, in), i);
        engine::TOutputOptions out;
        engine::ResetOutputOptions(out);
        QVERIFY(e.SetOutputFile(i, Path(output), out));
      }
    };
    add(false);
    if (addedAgain) {
      QVERIFY(e.ClearTasks());
      add(true);
    }
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::vector<int> given(kTasks, -1);
    QVERIFY(e.SetConverter([&](const engine::TInputOptions&, const engine::TOutputOptions& out,
                               const engine::ConversionControl& control, engine::ConversionProgress&) {
      const int task = QString::fromStdString(out.FileName).section("weighed", 1).section('.', 0, 0).toInt();
      std::unique_lock lock(mutex);
      given[static_cast<std::size_t>(task)] = control.maxCodecThreads;
      ++started;
      allStarted.notify_all();
      allStarted.wait_for(lock, std::chrono::seconds(10), [&] { return started == kTasks; });
      engine::ConversionResult result;
      result.finished = true;
      return result;
    }));
    QVERIFY(e.Start(kTasks));
    QVERIFY(RunToEnd(q, r, e.RunNumber()));

    auto plainShare = [&](int task) { return engine::CodecThreadsPerTask(cores, kTasks, kTasks - task); };
    const int picture = given[static_cast<std::size_t>(heavy)];
    QVERIFY2(picture == 0 || picture > plainShare(heavy), qPrintable(QString::number(picture)));
    for (int task = heavy + 1; task < kTasks; ++task) QCOMPARE(given[static_cast<std::size_t>(task)], plainShare(task));
  }

  // An encoder that runs frames on threads of its own gets three threads for every two of the
  // task's share; the other codecs get the share. x264 keeps its lookahead thread and the frames
  // it buffers only where its share leaves it cores to run on.
  void frameThreadedEncoderTakesMoreThanTheShare_data() {
    QTest::addColumn<int>("share");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QString>("x264Params");
    QTest::newRow("automatic stays automatic") << 0 << 0 << "";
    QTest::newRow("one") << 1 << 2 << "sync-lookahead=0";
    QTest::newRow("two") << 2 << 3 << "sync-lookahead=0";
    QTest::newRow("three") << 3 << 5 << "sync-lookahead=0";
    QTest::newRow("four") << 4 << 6 << "sync-lookahead=0";
    QTest::newRow("five") << 5 << 8 << "";
  }
  void frameThreadedEncoderTakesMoreThanTheShare() {
    QFETCH(int, share);
    QFETCH(int, threads);
    QFETCH(QString, x264Params);
    QCOMPARE(engine::FrameThreadedEncoderThreads(share), threads);
    QCOMPARE(QString(engine::X264ParamsForShare(share)), x264Params);
  }

  // Through the real conversion: x264 writes the threads it ran with into its stream. Of three
  // tasks three at a time, the second, starting beside the first, runs x264 on its half of the
  // cores, and the last, which takes the automatic choice, writes the very file the same task
  // writes alone.
  void lastTaskConvertsAsATaskAlone() {
    const std::string source = Path("x264-source.mp4");
    QString error;
    QVERIFY2(testsupport::MakeClip(QString::fromStdString(source), 1, 854, 480, "25", true, &error), qPrintable(error));
    const auto x264 = [](engine::TOutputOptions& o) {
      o.VideoCodec = "libx264";
      o.VideoPreset = "libx264-default";
      o.VideoBitrate = 800000;
    };
    const auto convert = [&](int atOnce, const QStringList& outputs) {
      TimedQueue q;
      engine::TFFmpegVCL e(q.dispatcher());
      Recorder r(e, q);
      for (int i = 0; i < outputs.size(); ++i) {
        const std::string input = Path(QString("x264-in-%1-%2.mp4").arg(atOnce).arg(i));
        std::filesystem::copy_file(source, input, std::filesystem::copy_options::overwrite_existing);
        if (AddConverting(e, input, outputs[i], x264) != i) return false;
      }
      return e.Start(atOnce) && RunToEnd(q, r, e.RunNumber());
    };
    QVERIFY(convert(3, {"x264-first.mp4", "x264-second.mp4", "x264-last.mp4"}));
    QVERIFY(convert(1, {"x264-alone.mp4"}));

    const auto bytes = [&](const char* name) {
      std::ifstream file(Path(name), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const auto x264Threads = [&](const char* name) {
      const std::string data = bytes(name);
      const auto at = data.find(" threads=");
      return at == std::string::npos ? -1 : std::atoi(data.c_str() + at + 9);
    };
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    QCOMPARE(x264Threads("x264-second.mp4"),
             std::min(cores, engine::FrameThreadedEncoderThreads(engine::CodecThreadsPerTask(cores, 3, 2))));
    QVERIFY(!bytes("x264-alone.mp4").empty());
    QVERIFY(bytes("x264-last.mp4") == bytes("x264-alone.mp4"));
  }

  void workerAppliesThreadPriority_data() {
    QTest::addColumn<engine::TThreadPriority>("priority");
    QTest::newRow("idle") << engine::tpIdle;
    QTest::newRow("lowest") << engine::tpLowest;
    QTest::newRow("lower") << engine::tpLower;
    QTest::newRow("normal") << engine::tpNormal;
  }
  void workerAppliesThreadPriority() {
    QFETCH(engine::TThreadPriority, priority);
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    QCOMPARE(AddConverting(e, tone1s_, "priority.mp3"), 0);
    e.ThreadPriority = priority;
    QVERIFY(e.Start(1));
    QVERIFY(RunToEnd(q, r, e.RunNumber()));
    QCOMPARE(watch.entries().size(), std::size_t(1));
    const auto seen = watch.entries().front();
    switch (priority) {
      case engine::tpIdle:
        QCOMPARE(seen.schedPolicy, int(SCHED_IDLE));
        break;
      case engine::tpLowest:
        QCOMPARE(seen.nice, std::max(19, ownNice));
        break;
      case engine::tpLower:
        QCOMPARE(seen.nice, std::max(10, ownNice));
        break;
      case engine::tpNormal:
        QCOMPARE(seen.schedPolicy, int(SCHED_OTHER));
        QCOMPARE(seen.nice, ownNice);
        break;
    }
    // The owner thread keeps its own priority.
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), ownNice);
    QCOMPARE(sched_getscheduler(0), int(SCHED_OTHER));
  }

  // A task held in the middle of converting stays put while paused, the waiting task does not
  // start, and after Resume both convert to the end.
  void pauseHoldsAndResumeContinues() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    watch.HoldFirstTaskAt(10);
    QCOMPARE(AddConverting(e, video2s_, "pause0.avi"), 0);
    QCOMPARE(AddConverting(e, video1s_, "pause1.avi"), 1);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(watch.WaitUntilHeld(60s));
    e.Pause();
    QVERIFY(e.Paused());
    watch.Release();

    q.RunUntil([] { return false; }, 1200ms);
    const std::size_t noticesWhilePaused = r.notices.size();
    QCOMPARE(watch.firstTaskPausePoints(), 10);
    QCOMPARE(watch.entries().size(), std::size_t(1));
    QCOMPARE(r.CountTerminates(run, 0), 0);
    // No progress is delivered while paused, not even one posted just before the pause.
    q.RunUntil([] { return false; }, 300ms);
    QCOMPARE(r.notices.size(), noticesWhilePaused);
    QVERIFY(e.Working());

    e.Resume();
    QVERIFY(!e.Paused());
    QVERIFY(RunToEnd(q, r, run));
    QVERIFY(watch.firstTaskPausePoints() > 10);
    for (int task : {0, 1}) {
      const auto end = r.Of(run, Notice::Terminate, task);
      QCOMPARE(end.size(), std::size_t(1));
      QVERIFY2(end.front().end.Finished, end.front().end.ExceptionMsg.c_str());
    }
    QVERIFY(std::llabs(ProbedDuration(Path("pause0.avi")) - 2'000'000) < 400'000);
  }

  // Stop while paused: the paused task is let go and broken off, the waiting tasks end without
  // converting, Stop returns with the workers joined and has run no handler itself.
  void stopWhilePausedEndsEveryTask() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    watch.HoldFirstTaskAt(5);
    QCOMPARE(AddConverting(e, video2s_, "stop0.avi"), 0);
    QCOMPARE(AddConverting(e, video1s_, "stop1.avi"), 1);
    QCOMPARE(AddConverting(e, tone1s_, "stop2.mp3"), 2);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(watch.WaitUntilHeld(60s));
    e.Pause();
    watch.Release();
    q.RunPending();
    const std::size_t before = r.notices.size();

    e.Stop(true);
    QCOMPARE(r.notices.size(), before);  // Stop delivered nothing itself
    QVERIFY(!e.Working());
    QVERIFY(!e.Paused());
    QCOMPARE(watch.entries().size(), std::size_t(1));

    QVERIFY(RunToEnd(q, r, run));
    q.RunPending();
    for (int task = 0; task < 3; ++task) {
      const auto end = r.Of(run, Notice::Terminate, task);
      QCOMPARE(end.size(), std::size_t(1));
      QVERIFY(!end.front().end.Finished);
      QVERIFY2(!end.front().end.Exception, end.front().end.ExceptionMsg.c_str());
      QVERIFY(r.Of(run, Notice::Progress, task).size() <= 1);
    }
    QCOMPARE(r.CountAllDone(run), 1);
    QCOMPARE(r.notices.back().end.TaskIndex, -1);
    QVERIFY(!std::filesystem::exists(Path("stop1.avi")));
    QVERIFY(!std::filesystem::exists(Path("stop2.mp3")));
  }

  // Stop while a task stands right after its output's header, before its first packet: the
  // task ends as stopped, and its output, a header that plays nothing, is removed, in every
  // container (an MP4's or an AVI's header is written again at the end, an MPEG's is not).
  void stopRightAfterTheHeaderLeavesNoFile_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("mp4") << "header.mp4";
    QTest::newRow("avi") << "header.avi";
    QTest::newRow("mpeg") << "header.mpg";
  }

  void stopRightAfterTheHeaderLeavesNoFile() {
    QFETCH(QString, output);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    watch.HoldFirstTaskAt(1);  // the first pause point comes once the header is written
    QCOMPARE(AddConverting(e, video2s_, output), 0);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(watch.WaitUntilHeld(60s));
    QVERIFY(std::filesystem::exists(Path(output)));
    e.Stop(false);
    watch.Release();
    QVERIFY(RunToEnd(q, r, run));
    const auto end = r.Of(run, Notice::Terminate, 0);
    QCOMPARE(end.size(), std::size_t(1));
    QVERIFY(!end.front().end.Finished);
    QVERIFY2(!end.front().end.Exception, end.front().end.ExceptionMsg.c_str());
    QVERIFY(!std::filesystem::exists(Path(output)));
  }

  // A picture that pauses for an hour (the file's length says so) is filled with repeats: the
  // row's figures move while the task writes them, not only while it reads, and Stop ends the
  // task with what was written kept and no failure reported.
  void longGapShowsProgressAndStopsCleanly() {
    const std::string input = Path("gap.mkv");
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-vf",
                                     "setpts=PTS+gte(N\\,49)*3600/TB", "-c:v", "mpeg4", QString::fromStdString(input)},
                                    &error),
             qPrintable(error));
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QCOMPARE(AddConverting(e, input, "gap.mp4", [](engine::TOutputOptions& o) { o.VideoCodec = "mpeg4"; }), 0);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    const auto filling = [&] {
      if (r.CountTerminates(run, 0) > 0) return true;  // the task may not end before its figures moved
      for (const Notice& n : r.Of(run, Notice::Progress, 0))
        if (n.progress.CurrentDuration > 10'000'000 && n.progress.CurrentSize > 0) return true;
      return false;
    };
    QVERIFY(q.RunUntil(filling, kRunTimeout));
    QCOMPARE(r.CountTerminates(run, 0), 0);
    e.Stop(true);
    QVERIFY(RunToEnd(q, r, run));
    const auto ends = r.Of(run, Notice::Terminate, 0);
    QCOMPARE(ends.size(), std::size_t(1));
    QVERIFY(!ends[0].end.Finished);
    QVERIFY2(!ends[0].end.Exception, ends[0].end.ExceptionMsg.c_str());
    QVERIFY(ProbedDuration(Path("gap.mp4")) > 10'000'000);
  }

  // An input that became a pipe after it was added: the worker's open does not wait for a
  // writer; the task ends at once with the reason and the run ends, so Stop and the engine's
  // end return.
  void inputTurnedIntoAPipeEndsItsTask() {
    const std::string input = Path("turns.avi");
    QVERIFY(QFile::copy(QString::fromStdString(video1s_), QString::fromStdString(input)));
    TimedQueue q;
    auto e = std::make_unique<engine::TFFmpegVCL>(q.dispatcher());
    Recorder r(*e, q);
    QCOMPARE(AddConverting(*e, input, "turns-out.avi"), 0);
    QVERIFY(std::filesystem::remove(input));
    QCOMPARE(mkfifo(input.c_str(), 0600), 0);

    QVERIFY(e->Start(1));
    const int run = e->RunNumber();
    if (!q.RunUntil([&] { return r.AllDone(run); }, 30s)) {
      // Let a worker that waits in the open go, so that the test fails instead of hanging.
      const int writer = open(input.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
      e.reset();
      QFAIL("the worker waited for a writer of the pipe");
    }
    e->Stop(true);
    const auto end = r.Of(run, Notice::Terminate, 0);
    QCOMPARE(end.size(), std::size_t(1));
    QVERIFY(!end.front().end.Finished);
    QVERIFY(end.front().end.Exception);
    const QString message = QString::fromStdString(end.front().end.ExceptionMsg);
    QVERIFY2(message.contains(QString::fromStdString(input)) && message.contains("not a regular file"),
             qPrintable(message));
    QVERIFY(!std::filesystem::exists(Path("turns-out.avi")));
    e.reset();  // returns: no worker is left waiting
  }

  // Stop without waiting returns while the stopped tasks are still finishing their outputs (here
  // they finish only once the test has seen Stop return); their ends and the run's end follow,
  // each task's once, the run's last, and a task that never started ends unconverted.
  void stopWithoutWaitingLeavesTheFinishingToTheWorkers() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    std::atomic<int> converting{0};
    std::atomic<bool> stopReturned{false};
    std::atomic<int> finishedAfterStopReturned{0};
    QVERIFY(e.SetConverter([&](const engine::TInputOptions&, const engine::TOutputOptions&,
                               const engine::ConversionControl& control, engine::ConversionProgress&) {
      ++converting;
      while (!control.stopRequested()) std::this_thread::sleep_for(1ms);
      // Writing the rest of the output: slow, and over only after the owner has gone on.
      const auto deadline = enginetest::Clock::now() + 60s;
      while (!stopReturned && enginetest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
      if (stopReturned) ++finishedAfterStopReturned;
      engine::ConversionResult result;
      result.stopped = true;
      return result;
    }));
    for (int i = 0; i < 3; ++i) QCOMPARE(AddConverting(e, video1s_, QString("slowstop%1.avi").arg(i)), i);
    QVERIFY(e.Start(2));
    const int run = e.RunNumber();
    const auto deadline = enginetest::Clock::now() + 60s;
    while (converting < 2 && enginetest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    QCOMPARE(converting.load(), 2);

    e.Stop(false);
    QVERIFY(e.Working());  // the two tasks are still finishing
    q.RunPending();
    QCOMPARE(r.CountAllDone(run), 0);
    stopReturned = true;

    QVERIFY(RunToEnd(q, r, run));
    q.RunPending();
    QCOMPARE(finishedAfterStopReturned.load(), 2);
    QCOMPARE(converting.load(), 2);
    for (int task = 0; task < 3; ++task) {
      const auto end = r.Of(run, Notice::Terminate, task);
      QCOMPARE(end.size(), std::size_t(1));
      QVERIFY(!end[0].end.Finished);
      QVERIFY(!end[0].end.Exception);
    }
    QCOMPARE(r.CountAllDone(run), 1);
    QCOMPARE(r.notices.back().end.TaskIndex, -1);
    QVERIFY(!e.Working());
  }

  // While a run works the task list cannot change and no second run starts; refusals are
  // results with a message, and the list is unchanged.
  void changesRefusedWhileWorking() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    watch.HoldFirstTaskAt(3);
    QCOMPARE(AddConverting(e, video1s_, "busy0.avi"), 0);
    QCOMPARE(AddConverting(e, tone1s_, "busy1.mp3"), 1);
    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(watch.WaitUntilHeld(60s));

    engine::TInputOptions in;
    engine::ResetInputOptions(in);
    engine::TOutputOptions out;
    engine::ResetOutputOptions(out);
    QCOMPARE(e.AddTask(tone1s_, in), -1);
    QCOMPARE(e.LastErrMsg, std::string("Cannot AddTask while working."));
    QVERIFY(!e.SetOutputFile(1, Path("busy-other.mp3"), out));
    QCOMPARE(e.LastErrMsg, std::string("Cannot SetOutputFile while working."));
    QVERIFY(!e.RemoveTask(0));
    QCOMPARE(e.LastErrMsg, std::string("Cannot RemoveTask while working."));
    QVERIFY(!e.ClearTasks());
    QCOMPARE(e.LastErrMsg, std::string("Cannot ClearTasks while working."));
    QVERIFY(!e.Start(2));
    QCOMPARE(e.LastErrMsg, std::string("Cannot Start while working."));
    QCOMPARE(e.TaskCount(), 2);
    QCOMPARE(e.RunNumber(), run);

    watch.Release();
    QVERIFY(RunToEnd(q, r, run));
    for (int task : {0, 1}) QVERIFY(r.Of(run, Notice::Terminate, task).front().end.Finished);
    QVERIFY(std::filesystem::exists(Path("busy1.mp3")));
    QVERIFY(!std::filesystem::exists(Path("busy-other.mp3")));
  }

  // Removing a task moves the later ones down by one; the run converts what is left, in order.
  void removeTaskShiftsLaterTasks_data() {
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("first") << 0 << true;
    QTest::newRow("middle") << 1 << true;
    QTest::newRow("last") << 2 << true;
    QTest::newRow("past the end") << 3 << false;
    QTest::newRow("negative") << -1 << false;
  }
  void removeTaskShiftsLaterTasks() {
    QFETCH(int, removed);
    QFETCH(bool, accepted);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    const std::vector<std::string> inputs{video2s_, video1s_, tone1s_};
    const QStringList outputs{"remove0.avi", "remove1.avi", "remove2.mp3"};
    for (int i = 0; i < 3; ++i) {
      QFile::remove(QString::fromStdString(Path(outputs[i])));
      QCOMPARE(AddConverting(e, inputs[i], outputs[i]), i);
    }
    QCOMPARE(e.RemoveTask(removed), accepted);
    if (!accepted) QVERIFY(!e.LastErrMsg.empty());
    std::vector<int> kept{0, 1, 2};
    if (accepted) kept.erase(kept.begin() + removed);
    QCOMPARE(e.TaskCount(), int(kept.size()));

    QVERIFY(e.Start(1));
    const int run = e.RunNumber();
    QVERIFY(RunToEnd(q, r, run));
    const auto entries = watch.entries();
    QCOMPARE(entries.size(), kept.size());
    for (std::size_t task = 0; task < kept.size(); ++task) {
      QCOMPARE(entries[task].input, inputs[kept[task]]);
      QCOMPARE(r.CountTerminates(run, int(task)), 1);
      QVERIFY(r.Of(run, Notice::Terminate, int(task)).front().end.Finished);
    }
    QCOMPARE(r.CountTerminates(run, int(kept.size())), 0);
    for (int i = 0; i < 3; ++i)
      QCOMPARE(std::filesystem::exists(Path(outputs[i])), std::find(kept.begin(), kept.end(), i) != kept.end());
  }

  // A run never writes onto a file it reads, nor lets two tasks write one file: the task that
  // would do so ends at once with the reason, the others convert.
  void runRefusesOverlappingFiles_data() {
    QTest::addColumn<QString>("secondOutput");
    QTest::addColumn<bool>("secondRefused");
    QTest::newRow("same output") << "overlap/first.avi" << true;
    QTest::newRow("same output through ..") << "overlap/sub/../first.avi" << true;
    QTest::newRow("same output through a link") << "overlap-link/first.avi" << true;
    QTest::newRow("another task's input") << "overlap/input-copy.avi" << true;
    QTest::newRow("another task's input through a hard link") << "overlap/input-hard-link.avi" << true;
    QTest::newRow("different output") << "overlap/second.avi" << false;
  }
  void runRefusesOverlappingFiles() {
    QFETCH(QString, secondOutput);
    QFETCH(bool, secondRefused);
    namespace fs = std::filesystem;
    fs::remove_all(Path("overlap"));
    fs::remove(Path("overlap-link"));
    fs::create_directories(Path("overlap/sub"));
    fs::create_directory_symlink(Path("overlap"), Path("overlap-link"));
    const std::string thirdInput = Path("overlap/input-copy.avi");
    fs::copy_file(video1s_, thirdInput);
    fs::create_hard_link(thirdInput, Path("overlap/input-hard-link.avi"));
    const auto inputSize = fs::file_size(thirdInput);

    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QCOMPARE(AddConverting(e, video1s_, "overlap/first.avi"), 0);
    QCOMPARE(AddConverting(e, tone1s_, secondOutput, [](engine::TOutputOptions& o) { o.FileExt = ".avi"; }), 1);
    QCOMPARE(AddConverting(e, thirdInput, "overlap/third.avi"), 2);
    QVERIFY(e.Start(2));
    const int run = e.RunNumber();
    QVERIFY(RunToEnd(q, r, run));

    QVERIFY(r.Of(run, Notice::Terminate, 0).front().end.Finished);
    QVERIFY(r.Of(run, Notice::Terminate, 2).front().end.Finished);
    const auto second = r.Of(run, Notice::Terminate, 1).front().end;
    QCOMPARE(second.Exception, secondRefused);
    QCOMPARE(second.Finished, !secondRefused);
    if (secondRefused)
      QVERIFY(second.ExceptionMsg.find(Str(secondOutput).substr(Str(secondOutput).rfind('/') + 1)) !=
              std::string::npos);
    QCOMPARE(fs::file_size(thirdInput), inputSize);
    QVERIFY(std::llabs(ProbedDuration(Path("overlap/first.avi")) - 1'000'000) < 200'000);
  }

  // Live preview: small RGB frames at most twice a second per task with video, none while off;
  // switching it on reaches a task that is already converting.
  void previewFollowsTheFlag_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("off") << "off";
    QTest::newRow("on from the start") << "on";
    QTest::newRow("switched on while converting") << "switched";
  }
  void previewFollowsTheFlag() {
    QFETCH(QString, mode);
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    ConversionWatch watch;
    watch.Install(e);
    watch.HoldFirstTaskAt(4);
    QCOMPARE(AddConverting(e, video2s_, "preview0.avi"), 0);
    QCOMPARE(AddConverting(e, tone1s_, "preview1.mp3"), 1);
    e.Preview = mode == "on";
    QVERIFY(e.Start(2));
    const int run = e.RunNumber();
    QVERIFY(watch.WaitUntilHeld(60s));
    if (mode == "switched") e.Preview = true;
    watch.Release();
    QVERIFY(RunToEnd(q, r, run));

    const auto frames = r.Of(run, Notice::Preview, 0);
    QVERIFY(r.Of(run, Notice::Preview, 1).empty());  // audio only
    if (mode == "off") {
      QVERIFY(frames.empty());
      QCOMPARE(watch.previewCopies(), 0);  // not even copied
      return;
    }
    QVERIFY(!frames.empty());
    QCOMPARE(int(frames.size()), watch.previewCopies());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Notice& f = frames[i];
      QVERIFY(f.previewWidth > 0 && f.previewHeight > 0);
      QVERIFY(f.previewWidth <= 160 && f.previewHeight <= 120);
      QCOMPARE(f.previewBytes, std::size_t(f.previewWidth) * std::size_t(f.previewHeight) * 3);
      if (i > 0) QVERIFY2(f.posted - frames[i - 1].posted >= 250ms, "preview more often than twice a second");
    }
  }

  // Fifty runs stopped at random moments, some while paused, some without waiting: every run
  // ends, every task ends exactly once, the final notification comes once and last, and nothing
  // of a run reaches the handlers after the next run has started.
  void manyStartStopCycles() {
    TimedQueue q;
    engine::TFFmpegVCL e(q.dispatcher());
    Recorder r(e, q);
    QRandomGenerator random(20261212);
    const std::vector<std::pair<std::string, QString>> sources{{video1s_, "avi"}, {tone1s_, "mp3"}, {video2s_, "avi"}};
    for (int cycle = 0; cycle < 50; ++cycle) {
      QVERIFY(e.ClearTasks());
      const int tasks = 1 + int(random.bounded(3));
      for (int i = 0; i < tasks; ++i) {
        const auto& src = sources[random.bounded(int(sources.size()))];
        QCOMPARE(AddConverting(e, src.first, QString("cycle%1.%2").arg(i).arg(src.second)), i);
      }
      const std::size_t firstNotice = r.notices.size();
      QVERIFY(e.Start(1 + int(random.bounded(3))));
      const int run = e.RunNumber();
      q.RunUntil([] { return false; }, std::chrono::milliseconds(random.bounded(40)));
      if (random.bounded(3) == 0) e.Pause();
      e.Stop(random.bounded(2) == 0);
      QVERIFY2(RunToEnd(q, r, run), qPrintable(QString("cycle %1 never ended").arg(cycle)));
      q.RunPending();

      for (std::size_t n = firstNotice; n < r.notices.size(); ++n) QCOMPARE(r.notices[n].run, run);
      for (int task = 0; task < tasks; ++task)
        QVERIFY2(r.CountTerminates(run, task) == 1, qPrintable(QString("cycle %1 task %2").arg(cycle).arg(task)));
      QCOMPARE(r.CountAllDone(run), 1);
      QCOMPARE(r.notices.back().end.TaskIndex, -1);
      QVERIFY(!e.Working());
      QVERIFY(!e.Paused());
    }
  }

  // The main window's closing during a run: handlers detached, the engine stopped with waiting,
  // the log detached; nothing reaches a handler afterwards, also once the engine is destroyed
  // with notifications still queued.
  void closingDuringARun() {
    TimedQueue q;
    engine::TFFLogger logger(q.dispatcher());
    auto e = std::make_unique<engine::TFFmpegVCL>(q.dispatcher());
    int delivered = 0;
    e->OnProgress = [&](int, const engine::TProgressInfo&) { ++delivered; };
    e->OnTerminate = [&](int, const engine::TTerminateInfo&) { ++delivered; };
    logger.OnLog = [&](int, int, const std::string&) {};
    ConversionWatch watch;
    watch.Install(*e);
    watch.HoldFirstTaskAt(6);
    QCOMPARE(AddConverting(*e, video2s_, "close0.avi"), 0);
    QCOMPARE(AddConverting(*e, video1s_, "close1.avi"), 1);
    QCOMPARE(AddConverting(*e, tone1s_, "close2.mp3"), 2);
    QVERIFY(e->Start(2));
    QVERIFY(watch.WaitUntilHeld(60s));
    q.RunPending();
    const int deliveredBeforeClose = delivered;

    e->OnProgress = nullptr;
    e->OnTerminate = nullptr;
    watch.Release();
    e->Stop(true);
    logger.OnLog = nullptr;
    QVERIFY(!e->Working());

    q.RunPending();
    QCOMPARE(delivered, deliveredBeforeClose);
    // A run stopped this way leaves the engine able to go away with notifications still queued.
    QVERIFY(e->Start(1));
    e.reset();
    q.RunPending();
    QCOMPARE(delivered, deliveredBeforeClose);
  }
};

QTEST_GUILESS_MAIN(TestEngineRun)
#include "tst_engine_run.moc"
