#pragma once
// The job list: adding files (read on worker threads while the window goes on answering),
// removing, clearing, moving and renaming rows, the rows' engine records and their free output
// names. It works on the list the window hands it, the engine's task list and the log; the preset
// choices come from the presets' controller. The commands' enabled states are the window's: an
// add tells it what it locks. UI thread only.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "joblist/AddWalk.h"
#include "joblist/JobSlot.h"
#include "platform/Dialogs.h"
#include "presets/OutputNaming.h"

class QLineEdit;
class QWidget;

namespace engine {
class TFFLogger;
class TFFmpegVCL;
struct ProbedFile;
}  // namespace engine

namespace platform {
class JobListView;
class PositionSlider;
}  // namespace platform

namespace presets {
class PresetController;
struct CurrentSettings;
struct OutputSettings;
}  // namespace presets

namespace joblist {

class RowNameTracker;

class JobListController : public QObject {
  Q_OBJECT
 public:
  struct Widgets {
    QWidget* window = nullptr;  // the parent of the dialogs; shows the busy cursor while adding
    platform::JobListView* list = nullptr;
    QLineEdit* renameEditor = nullptr;                  // hidden until used
    QWidget* emptyPicture = nullptr;                    // over the list while it has no rows
    platform::PositionSlider* previewSlider = nullptr;  // back at its start when the list empties
  };
  // What the job list needs of the window, the options, the preview and the run.
  struct Links {
    std::function<bool()> closing;          // closing has begun: an add's end does no more
    std::function<bool()> overwriteOutput;  // "直接覆盖输出文件"
    std::function<QString()> outputFolder;
    std::function<void(const QString& file)> setPreviewFile;  // the file the preview is to show
    std::function<void()> stopPreview;
    std::function<void(int a, int b)> rowsExchanged;  // two rows moved: their run tasks move with them
    // An add begins (true) or ends: until it ends, whatever would change the rows, or the preset
    // and lists the next rows are made from, is locked.
    std::function<void(bool)> lockForAdd;
  };

  JobListController(const Widgets& widgets, engine::TFFmpegVCL& engine, engine::TFFLogger& logger,
                    presets::PresetController& presets, Links links);
  ~JobListController() override;

  // The engine records of each row, in row order (see joblist/JobSlot.h). Not "slots": Qt takes that word.
  const std::vector<JobSlot>& jobSlots() const { return slots_; }
  void clearSlots();  // forgets every row's engine records
  // The tag that names row `row`'s file in this list's bookkeeping; 0 when the row has none.
  int rowTag(int row) const;
  // Row `row`'s engine records become `records`, as a run makes them again from the row's cells.
  void setRowRecords(int row, const JobSlot& records);

  // The file-type list both open dialogs offer, in the platform dialog's form.
  const QStringList& openDialogFilters() const { return openDialogFilters_; }
  void resetOpenDialogFilters();

  void addOneFile();
  void addSeveralFiles();
  void addFolder();
  // True from an add command's choice until its last file is handled: the files are read on
  // worker threads meanwhile and the window goes on answering.
  bool addingFiles() const { return addWalk_ != nullptr; }
  void cancelAdd();

  void removeSelectedRow();
  void clearRows();
  void moveSelectedRowUp();
  void moveSelectedRowDown();
  // "重命名": the editor over the selected row's output name, or a note that no row is selected.
  void renameSelectedRow();
  void openRenameEditor();
  void commitRename();  // the editor lost the focus

  // Row `row`'s output path in the output folder for `name` (ending in `extension`), numbered when another
  // row's output or any row's input already has that name, or, unless "直接覆盖输出文件" is
  // chosen, a file on disk; the row's own name never counts against it among the rows.
  QString freeRowOutputPath(int row, const QString& name, const QString& extension) const;
  // Makes every row's output name free in a newly chosen output folder.
  void freeRowOutputNames();
  // The output names and inputs of every row, kept in step with the rows as they change.
  const presets::TakenOutputNames& takenOutputNames() const { return takenOutputNames_; }
  // The preset's entry into `settings` and into row `row`'s settings columns (11 to 24).
  void applyPresetToRow(int row, presets::CurrentSettings& settings, const presets::OutputSettings& entry);

  // The selected row's input ("" when none).
  QString selectedInputFile() const;
  // Empties a row's progress, time and size cells.
  void clearStatusCells(int row);
  void log(int level, const QString& message);

 private:
  enum class AddOutcome { Added, Skipped, Refused };
  bool beginAddCommand();
  AddOutcome addJobFile(const engine::ProbedFile& read);
  void startAddWalk(AddWalk::Command command, const QStringList& walk, int rowsBefore);
  // Makes rows of the files read so far, in the walk's order, for a short while at a time.
  void addReadFiles();
  void queueAddReadFiles();
  // `reachedEnd`: every file of the walk was handled, so the command's last steps run.
  void endAddWalk(bool reachedEnd);
  void selectLastRow();
  void moveSelectedRow(int by);
  // Sizes the open rename editor to its text, over its row's output-name cell.
  void placeRenameEditor();

  Widgets w_;
  engine::TFFmpegVCL& engine_;
  engine::TFFLogger& logger_;
  presets::PresetController& presets_;
  Links links_;

  std::vector<JobSlot> slots_;
  QStringList openDialogFilters_;
  // Where each open dialog starts and which file type it preselects: its own last choice.
  platform::FileDialogMemory oneFileDialog_;
  platform::FileDialogMemory severalFilesDialog_;
  // The folder dialog's folder: the one last confirmed there.
  QString folderDialogDirectory_;
  // Declared before the tracker that updates it, so that the tracker goes first.
  presets::TakenOutputNames takenOutputNames_;
  std::unique_ptr<RowNameTracker> rowNameTracker_;
  int nextTaskTag_ = 1;      // names each added file's engine task (TInputOptions::Tag)
  int renameRowIndex_ = -1;  // the row the rename editor was opened on; -1 once it has gone
  bool committingRename_ = false;
  bool addSliceQueued_ = false;
  // The add under way, if any; its readers post to this controller, so it goes first.
  std::unique_ptr<AddWalk> addWalk_;
};

}  // namespace joblist
