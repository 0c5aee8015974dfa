#pragma once
// The conversion run as the window shows it: one engine task per job-list row, the run's
// commands (start, pause, continue, stop), the engine's notifications into the rows, the warning
// boxes of failed tasks, and the action after the run. It works on the widgets the window hands it
// and reaches other subsystems only through its Links; what a run locks it tells the window,
// which owns the enabled state of every control that the run and others lock.
// UI thread only: the engine posts its notifications to this thread and never waits for them.
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "conversion/RunOptions.h"
#include "joblist/JobSlot.h"

class QAbstractButton;
class QAction;
class QWidget;

namespace platform {
class JobListView;
class PreviewPanel;
}  // namespace platform

namespace engine {
class TFFmpegVCL;
struct TPreviewInfo;
struct TProgressInfo;
struct TTerminateInfo;
}  // namespace engine

namespace conversion {

// One task of a run, as the window follows it.
struct RunTask {
  int row = -1;           // the row the task was built from, moved with it
  bool reported = false;  // its progress has reached the row in this run
};

class RunController : public QObject {
  Q_OBJECT
 public:
  // A command offered twice: as a button and as an item of the menu bar.
  struct Command {
    QAbstractButton* button = nullptr;
    QAction* menuItem = nullptr;
    void setEnabled(bool enabled) const;
  };
  struct Widgets {
    QWidget* dialogParent = nullptr;  // the warning boxes open over it
    QString dialogTitle;
    platform::JobListView* jobList = nullptr;
    Command stop, pause, resume;                     // "停止", "暂停", "继续": the run's alone
    platform::PreviewPanel* previewPanel = nullptr;  // the live preview's pictures go here
  };
  // What the run needs from the rest of the program.
  struct Links {
    // The tag that names row `row`'s file in the job list's own bookkeeping (0 when it has none).
    std::function<int(int row)> rowTag;
    // The engine records the run made of row `row` become the row's own.
    std::function<void(int row, const joblist::JobSlot& records)> setRowRecords;
    std::function<void(int row)> clearStatusCells;  // empties a row's progress, time and size
    // Locks (true) or frees adding and the commands that would change or restart the rows: from
    // the start until the engine's end of the run is handled.
    std::function<void(bool)> lockForRun;
    // Locks (true) or frees the choices a converting run must not change: the category, preset
    // and six parameter lists and "浏览..."; from the start until the run is stopped or ends.
    std::function<void(bool)> lockSettings;
    // The run's end leaves removing and renaming off until a file is added or a row removed.
    std::function<void()> holdRemoveAndRename;
    std::function<void(const QString&)> logWarning;
    std::function<void()> stopPreview;
    // The preview's own picture back in the panel the live preview drew into.
    std::function<void()> showPreviewPicture;
    std::function<QString()> outputFolder;
    std::function<void()> openOutputFolder;
    // The options dialog's values.
    std::function<ThreadPriority()> threadPriority;
    std::function<int()> simultaneousConversions;
    std::function<AfterDoneAction()> afterDoneAction;
    // True once the window has begun closing: no run starts, no notification or action runs.
    std::function<bool()> closing;
  };

  // The window hands the commands' clicks and the engine's notifications to the methods below.
  RunController(Widgets widgets, engine::TFFmpegVCL& engine, Links links, QObject* parent = nullptr);

  // Builds the tasks and starts the engine with the options' priority and thread count.
  void start();
  // One engine task per row, in row order; a row the engine refuses gets a warning and no task.
  void buildTasks();
  void pause();
  void resume();
  // "暂停" and "继续" share one place on the toolbar: each offers the other.
  void pauseAndOfferResume();
  void resumeAndOfferPause();
  // Ends the run; the controls stay in their stopping state until the engine reports the end.
  void stop();

  // The engine's notifications; `run` is the run they belong to, and one of another run is dropped.
  void progress(int run, const engine::TProgressInfo& info);
  void terminated(int run, const engine::TTerminateInfo& info);
  void previewFrame(int run, const engine::TPreviewInfo& frame);

  // The after-done actions that are the run's own.
  void powerOff();
  void playCompletionSound();

  // Rows `a` and `b` of the job list changed places: a running task's notifications follow its
  // file's row.
  void rowsExchanged(int a, int b);
  // By task index, the tasks of the run the engine holds.
  std::vector<RunTask>& runTasks() { return runTasks_; }

 private:
  // The row a task of the current run was built from; -1 when there is none.
  int rowOfTask(int task) const;
  // The Stop handler's share of the run's end, once the engine has reported it.
  void finishStop();
  // Shows `text` in a warning box once the running handler is done and no other box is open;
  // with `onlyInRun`, only while that run is the current one. See RunControllerWarnings.cpp.
  void warnAfterHandler(const QString& text, std::optional<int> onlyInRun = std::nullopt);
  void showRunWarnings();

  const Widgets w_;
  engine::TFFmpegVCL& engine_;
  const Links links_;
  // The rows whose file the engine refused have no task, so later rows still meet their own
  // task's notifications.
  std::vector<RunTask> runTasks_;
  // The run's warnings still to show, oldest first.
  struct RunWarning {
    QString text;
    std::optional<int> onlyInRun;
  };
  std::deque<RunWarning> pendingRunWarnings_;
  bool runWarningPosted_ = false;  // a queued showRunWarnings is on its way
  bool runWarningOpen_ = false;    // showRunWarnings is showing its boxes
};

}  // namespace conversion
