#include "shell/TForm1.h"

#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QTabWidget>
#include <QUrl>

#include "platform/DesktopServices.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "shell/AppTitle.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"

namespace shell {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName("Form1");
  setWindowTitle(kAppTitle);
  setWindowIcon(QIcon(":/resources/icons/product.svg"));
  setFixedSize(839, 522);
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  buildMenus();
  buildToolbar();
  buildPreview();
  buildJobList();
  buildSettingsArea();
  loadTables();
  connectPresetHandlers();
  connectParameterListHandlers();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::attachDialogs(TForm2* about, TForm5* options) {
  Form2 = about;
  Form5 = options;
}

void TForm1::FormCreate() {
  // Every step runs even when an earlier one could not save its setting.
  Button17Click();
  Button2Click();
  bsSkinSlider1_down_UP = QStringLiteral("UP");
}

void TForm1::FormActivate() {
  // Only a list that can take the focus gets it: no error during a run, no keystrokes to a hidden page.
  if (bsSkinOfficeComboBox1->isEnabled() && bsSkinOfficeComboBox1->isVisible()) bsSkinOfficeComboBox1->setFocus();
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm1::FormCloseQuery() {
  closing_ = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!closing_) FormCloseQuery();
  event->accept();  // closing is always allowed
}

void TForm1::N4Click() {
  close();
}

void TForm1::N5Click() {
  if (Form2) Form2->exec();
}

void TForm1::N15Click() {
  platform::Desktop().OpenAddress(QUrl(kHelpPage));
}

void TForm1::N19Click() {
  platform::Desktop().OpenAddress(QUrl(kHomePage));
}

void TForm1::N24Click() {
  if (Form5) Form5->exec();
}

void TForm1::bsSkinButton19Click() {
  N24Click();
}

void TForm1::Video_OutPut_Folder_EditClick() {
  lvFiles->setFocus();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Video_OutPut_Folder_Edit && event->type() == QEvent::MouseButtonPress) {
    Video_OutPut_Folder_EditClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace shell
