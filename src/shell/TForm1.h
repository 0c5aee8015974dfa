#pragma once
// The main window: the face over one controller per subsystem. It builds the widgets, owns the
// engine's services and the controllers, and keeps every handler the program is known by as a
// call into a controller (TForm1_<subsystem>.cpp, where that controller is made and wired).
// Everything here runs on the UI thread.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/RunController.h"
#include "engine/player/FFPlayer.h"
#include "joblist/JobListController.h"
#include "platform/Dialogs.h"
#include "player/PreviewController.h"
#include "presets/PresetController.h"
#include "shell/ActivationWatch.h"
#include "shell/ControlLocks.h"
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
  void N4Click();              // "退出"
  void N5Click();              // "关于软件"
  void N15Click();             // "帮助系统"
  void N19Click();             // "官方网站"
  void N24Click();             // "转换设置"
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

  // ---- Preset catalogue and parameter lists: presets::PresetController ----
  presets::PresetController& presets() { return *presets_; }
  const presets::PresetController& presets() const { return *presets_; }
  void Button2Click();                 // 添加combox: fills the preset list for the current category
  void bsSkinOfficeComboBox2Change();  // category chosen
  void bsSkinOfficeComboBox1Change();  // preset chosen
  void Button6Click();                 // 初始化数据
  using PresetFor = presets::PresetFor;
  void Button5Click(PresetFor purpose);  // 根据combox添加数据
  // The job list's selection notification: restores the selected row's choices into the lists.
  void lvFilesSelectItem(int row, bool selected);
  void Button18Click();  // 根据combox添加预设选项: refills the six lists for the current preset
  void Button13Click();  // 确认预置选项数据: the six lists' texts into CurrentSettings
  void bsSkinComboBox1Change();
  void bsSkinComboBox2Change();
  void bsSkinComboBox9Change();
  void bsSkinComboBox3Change();
  void bsSkinComboBox10Change();
  void bsSkinComboBox4Change();

  // ---- Job list: joblist::JobListController ----
  joblist::JobListController& jobList() { return *jobList_; }
  const joblist::JobListController& jobList() const { return *jobList_; }
  void btnAddClick();    // "添加一个文件"
  void Button8Click();   // 添加多个文件
  void Button12Click();  // 添加整个目录
  void N21Click();       // menu "添加整个目录"
  void N2222Click();     // add menu "添加多个文件"
  void N3331Click();     // add menu "添加整个目录"
  void Button21Click();  // OpenDialog1: the file-type list of both open dialogs
  void Button15Click();  // 初始化数值: forgets every row's engine records
  void btnRemoveClick();
  void bsSkinButton7Click();  // "删除", "删除选择"
  void btnClearClick();
  void bsSkinButton8Click();   // "清空", "清空文件"
  void bsSkinButton3Click();   // "上移"
  void bsSkinButton4Click();   // "下移"
  void bsSkinButton21Click();  // "重命名"
  void N26Click();             // "重新命名"
  void lvFilesDblClick();
  void edtExit();

  // ---- Conversion run ----
  conversion::RunController& run() { return *run_; }
  void bsSkinButton2Click();  // "开始", "开始转换"
  void btnStartClick();
  void button28Click();        // 新添加: one engine task per row, in row order
  void Button22Click();        // 工作中设置为不能: locks the settings while a run converts
  void Button23Click();        // 工作完成设置为能: frees them again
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
  void Button31Click();        // 打开播放视频: opens the preview's file, paused
  void StopPreviewPlayer();    // stops the preview, waiting for its threads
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

  // ---- The controls that the add, the run, the preset and the rows lock: TForm1_controls.cpp ----
  // Why each is locked. A control is enabled exactly when nothing locks it; these methods are
  // the only place that enables or disables one.
  const ControlLocks& controlLocks() const { return controlLocks_; }
  // `reason` comes (true) or goes for every control it concerns; the widgets follow at once.
  void lockControls(LockReason reason, bool locked);
  void lockControl(Control control, LockReason reason, bool locked);

  // ---- Widgets; each has its field name as object name, by which tests find it ----
  QMenuBar* bsSkinMainMenuBar1;
  QMenu* bsSkinPopupMenu1;                                     // the add menu of the toolbar button "添加"
  QMenu* bsSkinPopupMenu2;                                     // the snapshot menu of the preview's "设置" button
  QAction *N2, *N3, *N21, *N4;                                 // 文件
  QAction *N6, *N7, *N9, *N10, *N26;                           // 编辑
  QAction *N12, *N13, *N16, *N17;                              // 动作
  QAction *N24, *N23;                                          // 功能
  QAction *N15, *N19, *N5;                                     // 帮助
  QAction *N1111, *N2222, *N3331;                              // the add menu
  QAction *MenuItem1, *MenuItem2, *BMP1, *JPG1, *GIF1, *PNG1;  // the snapshot menu

  QWidget* bsSkinToolBar2;
  QToolButton* bsSkinMenuSpeedButton1;  // "添加"
  QToolButton* bsSkinButton2;           // "开始"
  QToolButton* bsSkinButton10;          // "停止"
  QToolButton* bsSkinButton11;          // "暂停"
  QToolButton* bsSkinButton12;          // "继续"
  QToolButton* bsSkinButton19;          // "选项"

  QGroupBox* bsSkinPanel3;         // "视频预览"
  platform::PreviewPanel* Panel6;  // the player's picture area
  platform::PositionSlider* bsSkinSlider1;
  QToolButton *bsSkinButton13, *bsSkinButton14, *bsSkinButton15, *bsSkinButton16, *bsSkinButton20, *bsSkinButton22,
      *bsSkinButton23;

  QWidget* bsSkinPanel1;  // the job list panel
  platform::JobListView* lvFiles;
  QPushButton *bsSkinButton7, *bsSkinButton8, *bsSkinButton4, *bsSkinButton3, *bsSkinButton21;
  QLineEdit* edt;         // the rename editor, hidden until used
  QWidget* bsSkinPanel5;  // the empty-list picture over the job list
  QLabel* Image1;

  QTabWidget* bsSkinPageControl1;
  QWidget* bsSkinTabSheet1;                         // "常规设置"
  QWidget* bsSkinTabSheet2;                         // "音视频高级设置"
  platform::PictureListBox* bsSkinOfficeComboBox2;  // categories
  platform::PictureListBox* bsSkinOfficeComboBox1;  // presets
  QLineEdit* Video_OutPut_Folder_Edit;
  QPushButton* bsSkinButton5;               // "浏览..."
  QPushButton* bsSkinButton6;               // "打开"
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
  // Made before the widgets are built, so that they are built in the window's own skin.
  std::unique_ptr<SettingsController> settings_;
  std::unique_ptr<SettingsController> makeSettings();
  void attachSettingsWidgets();
  // The presets' and the job list's controllers, wired to the rest of the window.
  void createPresets();
  void createJobList();
  std::unique_ptr<presets::PresetController> presets_;
  // Declared after the presets it uses, so that it goes first.
  std::unique_ptr<joblist::JobListController> jobList_;
  QObject* renameFocusWatch_ = nullptr;  // hands the rename editor's loss of focus to edtExit
  // Makes the preview's controller and wires it to the window; see TForm1_preview.cpp.
  void createPreview();
  std::unique_ptr<player::PreviewController> preview_;
  // The conversion run's controller, wired to the rest of the window; see TForm1_run.cpp.
  void createRunController();
  std::unique_ptr<conversion::RunController> run_;

  // The rows of the job list lock or free the commands that need rows (see TForm1_controls.cpp).
  void watchRowsForControlLocks();
  // Shows each control's enabled state where it changed; `all`: every control, as at start-up.
  void applyControlLocks(bool all = false);
  ControlLocks controlLocks_;
  std::array<bool, kControlCount> shownEnabled_{};

  // The application's focus window changed to `now` (null: another application has it).
  void focusWindowChanged(QWindow* now);
  ActivationWatch activation_;

  bool closing_ = false;
  std::deque<QString> mmoLog_;
};

}  // namespace shell
