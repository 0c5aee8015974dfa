#include "shell/TForm1.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "platform/DesktopServices.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/UiThreadDispatcher.h"
#include "shell/AppTitle.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"
#include "shell/WindowPlacement.h"

namespace shell {

using platform::UiThreadDispatcher;

TForm1::TForm1(QWidget* parent) : QWidget(parent), settings_(makeSettings()) {
  FFLogger = std::make_unique<engine::TFFLogger>(UiThreadDispatcher(this));
  FFLogger->OnLog = [this](int thread, int level, const std::string& message) { FFLoggerLog(thread, level, message); };
  FFVCL = std::make_unique<engine::TFFmpegVCL>(UiThreadDispatcher(this));
  setObjectName("Form1");
  setWindowTitle(kAppTitle);
  // Caption buttons close and minimize only; no window icon is set, so the caption shows none of ours.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(839, 522);
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  buildMenus();
  buildToolbar();
  buildPreview();
  buildJobList();
  buildSettingsArea();
  // A CJK menu bar may be a pixel taller than its 22: it stays above the toolbar's empty top edge.
  bsSkinMainMenuBar1->raise();
  attachSettingsWidgets();
  createPresets();
  createPreview();
  createJobList();
  createRunController();
  watchRowsForControlLocks();
  applyControlLocks(true);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) { focusWindowChanged(now); });
  FormCreate();
}

TForm1::~TForm1() {
  // QWidget destroys the widgets after this class's part of the window has gone: from here on
  // nothing they signal or lose (the focus of the rename editor) reaches this window's handlers.
  delete renameFocusWatch_;
  for (QObject* part : findChildren<QObject*>()) disconnect(part, nullptr, this, nullptr);
  disconnect(qGuiApp, nullptr, this, nullptr);
  jobList_.reset();  // its add's readers post to it
  // The player and the engine's workers end before the widgets their notifications would touch.
  preview_.reset();
  if (FFVCL) {
    FFVCL->OnProgress = nullptr;
    FFVCL->OnTerminate = nullptr;
    FFVCL->OnPreview = nullptr;
    FFVCL->Stop(true);
  }
  if (FFLogger) FFLogger->OnLog = nullptr;
}

void TForm1::setLivePreview(bool on) { FFVCL->Preview = on; }

bool TForm1::livePreview() const { return FFVCL->Preview; }

void TForm1::FFLoggerLog(int threadNumber, int level, const std::string& message) {
  mmoLog_.push_back(QStringLiteral("#%1.%2: %3").arg(threadNumber).arg(level).arg(QString::fromStdString(message)));
  while (mmoLog_.size() > kLogLines) mmoLog_.pop_front();
}

void TForm1::attachDialogs(TForm2* about, TForm5* options) {
  Form2 = about;
  Form5 = options;
}

void TForm1::FormCreate() {
  // Every step runs even when an earlier one could not save its setting.
  Button15Click();
  Button17Click();
  Button21Click();
  Button3Click();
  Button2Click();
}

void TForm1::FormActivate() {
  // Only a list that can take the focus gets it: no error during a run, no keystrokes to a hidden page.
  if (bsSkinOfficeComboBox1->isEnabled() && bsSkinOfficeComboBox1->isVisible()) bsSkinOfficeComboBox1->setFocus();
}

void TForm1::focusWindowChanged(QWindow* now) {
  using Focus = ActivationWatch::Focus;
  // Menus, drop-downs and hints take the focus only while they are open.
  const Focus to = !now                                                     ? Focus::OtherApplication
                   : now->type() == Qt::Popup || now->type() == Qt::ToolTip ? Focus::Transient
                   : now == windowHandle()                                  ? Focus::MainWindow
                                                                            : Focus::OwnWindow;
  if (activation_.FocusMoved(to)) FormActivate();
}

void TForm1::centreOnScreen() {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) move(CentredTopLeft(size(), s->availableGeometry()));
}

void TForm1::FormCloseQuery() {
  // From here on no notification of the stopped tasks reaches a handler, and no task end can
  // start an after-done action.
  closing_ = true;
  jobList_->cancelAdd();
  // The player goes on until the window is destroyed, but no longer moves the slider or the panel.
  preview_->FFPlayer->OnPosition = nullptr;
  preview_->FFPlayer->OnState = nullptr;
  FFVCL->OnProgress = nullptr;
  FFVCL->OnTerminate = nullptr;
  FFVCL->OnPreview = nullptr;
  // The window closes at once; the stopped tasks finish their outputs meanwhile, and the window's
  // destruction waits for the last of them.
  FFVCL->Stop(false);
  FFLogger->OnLog = nullptr;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!closing_) FormCloseQuery();
  event->accept();  // closing is always allowed
}

void TForm1::N4Click() { close(); }

void TForm1::N5Click() {
  if (Form2) Form2->exec();
}

void TForm1::N15Click() { platform::Desktop().OpenAddress(QUrl(kHelpPage)); }

void TForm1::N19Click() { platform::Desktop().OpenAddress(QUrl(kHomePage)); }

void TForm1::N24Click() {
  if (Form5) Form5->exec();
}

void TForm1::bsSkinButton19Click() { N24Click(); }

void TForm1::Video_OutPut_Folder_EditClick() { lvFiles->setFocus(); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Video_OutPut_Folder_Edit && event->type() == QEvent::MouseButtonPress) {
    Video_OutPut_Folder_EditClick();
    return true;
  }
  if (watched == bsSkinButton23 && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    bsSkinButton23MouseDown();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace shell
