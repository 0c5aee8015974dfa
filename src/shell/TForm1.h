#pragma once
// The main window. Its handlers live in the folder of the subsystem they belong to
// (shell, presets, optionlists, joblist, conversion, player); this header is the one
// place that lists them. Everything here runs on the UI thread.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/RunController.h"
#include "engine/media/FrameRGB.h"
#include "engine/player/FFPlayer.h"
#include "joblist/AddWalk.h"
#include "joblist/JobSlot.h"
#include "optionlists/OptionParameter.h"
#include "platform/Dialogs.h"
#include "player/PreviewController.h"
#include "presets/CurrentSettings.h"
#include "presets/StartupTables.h"
#include "shell/ActivationWatch.h"
#include "shell/SettingsController.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWindow;

namespace platform {
class JobListView;
class PictureListBox;
class PositionSlider;
class PreviewPanel;
class TextListBox;
}  // namespace platform

namespace joblist {
class RowNameTracker;
}  // namespace joblist

namespace engine {
class TFFLogger;
class TFFmpegVCL;
struct TPreviewInfo;
}  // namespace engine

namespace shell {

// The level of the window's own warnings in the log: FFmpeg's AV_LOG_WARNING.
inline constexpr int kLogWarning = 24;

class TForm2;
class TForm5;

// The engine's dispatcher: runs a notification later on `context`'s thread (the UI thread),
// never blocking the thread that posts it. A notification posted to an object that is gone is
// dropped by Qt.
engine::Dispatcher UiThreadDispatcher(QObject* context);

// The job list's row moves still name the run's tasks here; they go through run().rowsExchanged.
using RunTask = conversion::RunTask;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The dialogs, created after the main window; the application hands them over.
  void attachDialogs(TForm2* about, TForm5* options);
  TForm2* Form2 = nullptr;
  TForm5* Form5 = nullptr;

  // ---- Application shell ----
  void FormCreate();
  // Runs when the window becomes the active one: at its first activation and whenever the
  // focus comes back to it from another window of the program, never from another application.
  void FormActivate();
  // Places the window in the middle of its screen before it first shows.
  void centreOnScreen();
  void FormCloseQuery();
  void N4Click();    // "退出"
  void N5Click();    // "关于软件"
  void N15Click();   // "帮助系统"
  void N19Click();   // "官方网站"
  void N24Click();   // "转换设置"
  void bsSkinButton19Click();  // toolbar "选项"
  void Video_OutPut_Folder_EditClick();
  // The options dialog's live-preview box: the engine previews while it is on.
  void setLivePreview(bool on);
  bool livePreview() const;

  // The conversion engine and the collector of FFmpeg's log; their notifications reach this
  // window on its UI thread: workers post them, never wait for them.
  std::unique_ptr<engine::TFFmpegVCL> FFVCL;
  std::unique_ptr<engine::TFFLogger> FFLogger;
  // Appends one collected log line to the log that never shows.
  void FFLoggerLog(int threadNumber, int level, const std::string& message);
  // The log that never shows: the latest lines only.
  const std::deque<QString>& mmoLog() const { return mmoLog_; }
  static constexpr size_t kLogLines = 5000;
  // True once closing has begun: queued notifications and after-done actions no longer run.
  bool closing() const { return closing_; }

  // ---- Settings and skins ----
  SettingsController& settings() { return *settings_; }
  void Button3Click();        // 读入皮肤ini: the saved skin at start-up
  bool Button4Click();        // 写入皮肤ini: saves the skin in effect
  void N23Click();            // "软件皮肤"
  void Button17Click();       // 读ini文件: the output folder at start-up
  bool Button16Click();       // 写ini文件: saves the output folder when it names a folder
  void bsSkinButton5Click();  // "浏览..."
  void bsSkinButton6Click();  // "打开"
  void Button20Click();       // 转换后打开文件夹

 private:
  // Made before the widgets are built, so that they are built in the window's own skin.
  std::unique_ptr<SettingsController> settings_;
  std::unique_ptr<SettingsController> makeSettings();
  void attachSettingsWidgets();

 public:
  // The run and the snapshot chooser still read these by their old names; both are the controller's.
  const QString& FileOutPutPath;
  QString& selectDirectoryDialog2Directory;

  // ---- Preset catalogue ----
  // The catalogue, output settings and option lists; empty when they could not be loaded.
  const presets::StartupTables& tables() const { return tables_; }
  void Button2Click();  // 添加combox: fills the preset list for the current category
  void bsSkinOfficeComboBox2Change();  // category chosen
  void bsSkinOfficeComboBox1Change();  // preset chosen
  void Button6Click();  // 初始化数据
  // What Button5Click applies the current preset for.
  enum class PresetFor {
    AddedFile,    // the file in Video_AddFileName: forms its free output name, writes no row
    SelectedRow,  // a preset choice or a restore: writes columns 11 to 24 of the selected row
  };
  void Button5Click(PresetFor purpose);  // 根据combox添加数据
  // The job list's selection notification: restores the selected row's choices into the lists.
  void lvFilesSelectItem(int row, bool selected);
  presets::CurrentSettings CurrentSettings;

  // ---- Parameter lists ----
  void Button18Click();  // 根据combox添加预设选项: refills the six lists for the current preset
  void Button13Click();  // 确认预置选项数据: the six lists' texts into CurrentSettings
  void bsSkinComboBox1Change();
  void bsSkinComboBox2Change();
  void bsSkinComboBox9Change();
  void bsSkinComboBox3Change();
  void bsSkinComboBox10Change();
  void bsSkinComboBox4Change();
  platform::TextListBox* parameterList(optionlists::OptionParameter p) const;

  // ---- Job list ----
  void btnAddClick();    // "添加一个文件"
  void Button8Click();   // 添加多个文件
  void Button12Click();  // 添加整个目录
  void N21Click();       // menu "添加整个目录"
  void N2222Click();     // add menu "添加多个文件"
  void N3331Click();     // add menu "添加整个目录"
  // True from an add command's choice until its last file is handled: the files are read on
  // worker threads meanwhile and the window goes on answering.
  bool addingFiles() const;
  void Button21Click();  // OpenDialog1: the file-type list of both open dialogs
  void Button15Click();  // 初始化数值: forgets every row's engine records
  void btnRemoveClick();
  void bsSkinButton7Click();  // "删除", "删除选择"
  void btnClearClick();
  void bsSkinButton8Click();  // "清空", "清空文件"
  void bsSkinButton3Click();  // "上移"
  void bsSkinButton4Click();  // "下移"
  void bsSkinButton21Click();  // "重命名"
  void N26Click();             // "重新命名"
  void lvFilesDblClick();
  void edtExit();
  // Row `row`'s output path in the output folder for `name` (ending in `extension`), numbered when another
  // row's output or any row's input already has that name, or, unless "直接覆盖输出文件" is
  // chosen, a file on disk; the row's own name never counts against it among the rows.
  QString freeRowOutputPath(int row, const QString& name, const QString& extension) const;
  // The output names and inputs of every row, kept in step with the rows as they change.
  const presets::TakenOutputNames& takenOutputNames() const { return takenOutputNames_; }
  // The engine records of each row, in row order (see joblist/JobSlot.h).
  std::vector<joblist::JobSlot> JobSlots;
  // The file-type list both open dialogs offer, in the platform dialog's form.
  QStringList OpenDialogFilters;
  // Where each open dialog starts and which file type it preselects: its own last choice.
  platform::FileDialogMemory OpenDialog1;  // one file
  platform::FileDialogMemory OpenDialog2;  // several files
  // The folder dialog's folder: the one last confirmed there.
  QString bsSkinSelectDirectoryDialog1Directory;

  // ---- Conversion run ----
  conversion::RunController& run() { return *run_; }
  void bsSkinButton2Click();   // "开始", "开始转换"
  void btnStartClick();
  void button28Click();        // 新添加: one engine task per row, in row order
  void Button22Click();        // 工作中设置为不能: locks the settings while a run works
  void Button23Click();        // 工作完成设置为能
  void bsSkinButton10Click();  // "停止", "停止转换"
  void bsSkinButton11Click();  // "暂停", "暂停转换"
  void bsSkinButton12Click();  // "继续", "继续继续"
  void btnStopClick();
  void btnPauseClick();
  void btnResumeClick();
  // The engine's notifications; `run` is the run they belong to, and one of another run is dropped.
  void FFVCLProgress(int run, const engine::TProgressInfo& info);
  void FFVCLTerminate(int run, const engine::TTerminateInfo& info);
  void FFVCLPreview(int run, const engine::TPreviewInfo& frame);
  void Button25Click();  // 关机
  void Button29Click();  // 播放提示音

  // ---- Preview ----
  // The preview and its snapshots: the player, the file it shows, the snapshot menu.
  player::PreviewController& preview() { return *preview_; }
  void Button31Click();  // 打开播放视频: opens the preview's file, paused
  void StopPreviewPlayer();  // stops the preview, waiting for its threads
  void bsSkinButton13Click();  // "播放"
  void bsSkinButton14Click();  // "暂停"
  void bsSkinButton15Click();  // "停止": reopens the file paused at its start
  void bsSkinButton16Click();  // "静音": sound off
  void bsSkinButton20Click();  // "静音": sound on again
  void bsSkinSlider1MouseDown();
  void bsSkinSlider1MouseUp();
  void bsSkinSlider1Change();
  void lvFilesClick();
  void FFPlayerFileOpen(int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight);
  void FFPlayerPosition(int64_t pts);
  void FFPlayerState(engine::TPlayState state);
  // Paints the player's current picture into the screen control.
  void FFPlayerPicture();

  // ---- Snapshots ----
  void bsSkinButton22Click();      // "快照": saves the preview's picture in the snapshot folder
  void bsSkinButton23Click();      // "设置": the type marks follow the stored type
  void bsSkinButton23MouseDown();  // left button on "设置": the snapshot menu at the pointer
  void MenuItem1Click();           // "打开快照目录"
  void MenuItem2Click();           // "设置快照目录"
  void BMP1Click();
  void JPG1Click();
  void GIF1Click();
  void PNG1Click();

  // ---- Widgets; each has its field name as object name, by which tests find it ----
  QMenuBar* bsSkinMainMenuBar1;
  QMenu* bsSkinPopupMenu1;  // the add menu of the toolbar button "添加"
  QMenu* bsSkinPopupMenu2;  // the snapshot menu of the preview's "设置" button
  QAction *N2, *N3, *N21, *N4;            // 文件
  QAction *N6, *N7, *N9, *N10, *N26;      // 编辑
  QAction *N12, *N13, *N16, *N17;         // 动作
  QAction *N24, *N23;                     // 功能
  QAction *N15, *N19, *N5;                // 帮助
  QAction *N1111, *N2222, *N3331;         // the add menu
  QAction *MenuItem1, *MenuItem2, *BMP1, *JPG1, *GIF1, *PNG1;  // the snapshot menu

  QWidget* bsSkinToolBar2;
  QToolButton* bsSkinMenuSpeedButton1;  // "添加"
  QToolButton* bsSkinButton2;           // "开始"
  QToolButton* bsSkinButton10;          // "停止"
  QToolButton* bsSkinButton11;          // "暂停"
  QToolButton* bsSkinButton12;          // "继续"
  QToolButton* bsSkinButton19;          // "选项"

  QGroupBox* bsSkinPanel3;  // "视频预览"
  platform::PreviewPanel* Panel6;  // the player's picture area
  platform::PositionSlider* bsSkinSlider1;
  QToolButton *bsSkinButton13, *bsSkinButton14, *bsSkinButton15, *bsSkinButton16, *bsSkinButton20,
      *bsSkinButton22, *bsSkinButton23;

  QWidget* bsSkinPanel1;  // the job list panel
  platform::JobListView* lvFiles;
  QPushButton *bsSkinButton7, *bsSkinButton8, *bsSkinButton4, *bsSkinButton3, *bsSkinButton21;
  QLineEdit* edt;         // the rename editor, hidden until used
  QWidget* bsSkinPanel5;  // the empty-list picture over the job list
  QLabel* Image1;

  QTabWidget* bsSkinPageControl1;
  QWidget* bsSkinTabSheet1;  // "常规设置"
  QWidget* bsSkinTabSheet2;  // "音视频高级设置"
  platform::PictureListBox* bsSkinOfficeComboBox2;  // categories
  platform::PictureListBox* bsSkinOfficeComboBox1;  // presets
  QLineEdit* Video_OutPut_Folder_Edit;
  QPushButton* bsSkinButton5;  // "浏览..."
  QPushButton* bsSkinButton6;  // "打开"
  platform::TextListBox* bsSkinComboBox1;   // frame size
  platform::TextListBox* bsSkinComboBox2;   // video bitrate
  platform::TextListBox* bsSkinComboBox9;   // frame rate
  platform::TextListBox* bsSkinComboBox3;   // audio bitrate
  platform::TextListBox* bsSkinComboBox10;  // sample rate
  platform::TextListBox* bsSkinComboBox4;   // aspect mode

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildToolbar();
  void buildPreview();
  void buildJobList();
  void buildSettingsArea();
  // Makes every row's output name free in a newly chosen output folder.
  void freeRowOutputNames();
  void loadTables();
  void fillCategoryList();
  void connectPresetHandlers();
  void connectParameterListHandlers();
  void connectJobListHandlers();
  // Makes the preview's controller and wires it to the window; see TForm1_preview.cpp.
  void createPreview();
  std::unique_ptr<player::PreviewController> preview_;
  // The job list's add commands; see TForm1_addfiles.cpp.
  enum class AddOutcome { Added, Skipped, Refused };
  bool beginAddCommand();
  AddOutcome AddJobFile(const engine::ProbedFile& read);
  void startAddWalk(joblist::AddWalk::Command command, const QStringList& walk, int rowsBefore);
  // Makes rows of the files read so far, in the walk's order, for a short while at a time.
  void addReadFiles();
  void queueAddReadFiles();
  bool addSliceQueued_ = false;
  // `reachedEnd`: every file of the walk was handled, so the command's last steps run.
  void endAddWalk(bool reachedEnd);
  void cancelAddWalk();
  void lockControlsForAdd();
  void unlockControlsAfterAdd();
  std::unique_ptr<joblist::AddWalk> addWalk_;  // the add under way, if any
  // The controls an add locked, with the state each had before.
  std::vector<std::pair<QWidget*, bool>> addLockedWidgets_;
  std::vector<std::pair<QAction*, bool>> addLockedActions_;
  void selectLastRow();
  void logJobList(int level, const QString& message);
  // The conversion run's controller, wired to the rest of the window; see TForm1_run.cpp.
  void createRunController();
  std::unique_ptr<conversion::RunController> run_;
  // The run's tasks, as the job list's row moves reach them until they call run().rowsExchanged.
  struct RunTasksOfController {
    TForm1* form;
    operator std::vector<conversion::RunTask>&() const;
  } runTasks_{this};
  void setAddCommandsEnabled(bool enabled);
  // Empties a row's progress, time and size cells.
  void clearStatusCells(int row);
  // The enabled state of the commands that need rows: remove, rename, clear, start.
  void setRowCommandsEnabled(bool enabled);
  void openRenameEditor();
  // Sizes the open rename editor to its text, over its row's output-name cell.
  void placeRenameEditor();
  // The PresetId of the two picture lists' positions; -1 when either has no valid position.
  int currentPresetId() const;
  void restoreSelectedRow();
  void parameterListChanged(optionlists::OptionParameter p);
  // Columns 16 to 21 and every pair of 视频选项 of the selected row, from the lists as they stand.
  void writeListsToSelectedRow();

  // The selected row's output name takes `extension` when its own differs; the name is then made
  // free against the other rows and the inputs.
  void giveSelectedRowExtension(const QString& extension);
  // The six parameters the current preset leaves to its disc standard: for a preset with a target
  // type, each list that shows its default; the row then keeps the entry's value.
  std::array<bool, optionlists::kParameterCount> parametersLeftToStandard() const;
  // The current preset's entry values into CurrentSettings for the parameters marked in `left`.
  void applyStandardValues(const std::array<bool, optionlists::kParameterCount>& left);

  presets::StartupTables tables_;
  // Declared before the tracker that updates it, so that the tracker goes first.
  presets::TakenOutputNames takenOutputNames_;
  std::unique_ptr<joblist::RowNameTracker> rowNameTracker_;
  // True while a selected row is restored: the preset passes on the way leave its name alone.
  bool restoringRow_ = false;

  // The application's focus window changed to `now` (null: another application has it).
  void focusWindowChanged(QWindow* now);
  ActivationWatch activation_;

  bool closing_ = false;
  int nextTaskTag_ = 1;      // names each added file's engine task (TInputOptions::Tag)
  int renameRowIndex_ = -1;  // the row the rename editor was opened on; -1 once it has gone
  bool committingRename_ = false;
  std::deque<QString> mmoLog_;
};

}  // namespace shell
