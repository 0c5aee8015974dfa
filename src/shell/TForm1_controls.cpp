// The one owner of the enabled state of the controls that more than one part of the window locks.
// The add (JobListController), the run (RunController), the preset (PresetController) and the
// rows of the list say why a control is locked; ControlLocks combines the reasons, and this file
// alone shows the result on the widgets, so that no part undoes another's lock. UI thread only.
#include <QAbstractItemModel>
#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/TForm1.h"

namespace shell {

namespace {

void ShowEnabled(std::initializer_list<QWidget*> widgets, std::initializer_list<QAction*> actions, bool enabled) {
  for (QWidget* w : widgets) w->setEnabled(enabled);
  for (QAction* a : actions) a->setEnabled(enabled);
}

}  // namespace

void TForm1::lockControls(LockReason reason, bool locked) {
  controlLocks_.set(reason, locked);
  applyControlLocks();
}

void TForm1::lockControl(Control control, LockReason reason, bool locked) {
  controlLocks_.set(control, reason, locked);
  applyControlLocks();
}

void TForm1::watchRowsForControlLocks() {
  // A file added or a row removed, whoever did it: the commands that need rows follow the list,
  // and removing and renaming held since a run come back.
  const auto rowsCameOrWent = [this] {
    controlLocks_.set(LockReason::EmptyList, lvFiles->rowCountValue() == 0);
    controlLocks_.set(LockReason::AfterRun, false);
    applyControlLocks();
  };
  QAbstractItemModel* rows = lvFiles->model();
  connect(rows, &QAbstractItemModel::rowsInserted, this, rowsCameOrWent);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, rowsCameOrWent);
  connect(rows, &QAbstractItemModel::modelReset, this, rowsCameOrWent);
}

void TForm1::applyControlLocks(bool all) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const auto control = static_cast<Control>(i);
    const bool enabled = controlLocks_.enabled(control);
    if (!all && shownEnabled_[i] == enabled) continue;
    shownEnabled_[i] = enabled;
    switch (control) {
      case Control::Add:
        ShowEnabled({bsSkinMenuSpeedButton1}, {N2, N3, N21, N1111, N2222, N3331}, enabled);
        break;
      case Control::Remove:
        ShowEnabled({bsSkinButton7}, {N9}, enabled);
        break;
      case Control::Rename:
        ShowEnabled({bsSkinButton21}, {N26}, enabled);
        break;
      case Control::Clear:
        ShowEnabled({bsSkinButton8}, {N10}, enabled);
        break;
      case Control::Start:
        ShowEnabled({bsSkinButton2}, {N12}, enabled);
        break;
      case Control::MoveUp:
        ShowEnabled({bsSkinButton3}, {N6}, enabled);
        break;
      case Control::MoveDown:
        ShowEnabled({bsSkinButton4}, {N7}, enabled);
        break;
      case Control::JobList:
        ShowEnabled({lvFiles}, {}, enabled);
        break;
      case Control::Categories:
        ShowEnabled({bsSkinOfficeComboBox2}, {}, enabled);
        bsSkinOfficeComboBox2->repaint();  // at once, not at the next turn of the event loop
        break;
      case Control::Presets:
        ShowEnabled({bsSkinOfficeComboBox1}, {}, enabled);
        break;
      case Control::FrameSize:
        ShowEnabled({bsSkinComboBox1}, {}, enabled);
        break;
      case Control::VideoBitrate:
        ShowEnabled({bsSkinComboBox2}, {}, enabled);
        break;
      case Control::FrameRate:
        ShowEnabled({bsSkinComboBox9}, {}, enabled);
        break;
      case Control::AudioBitrate:
        ShowEnabled({bsSkinComboBox3}, {}, enabled);
        break;
      case Control::SampleRate:
        ShowEnabled({bsSkinComboBox10}, {}, enabled);
        break;
      case Control::AspectMode:
        ShowEnabled({bsSkinComboBox4}, {}, enabled);
        break;
      case Control::OutputFolderBrowse:
        ShowEnabled({bsSkinButton5}, {}, enabled);
        break;
    }
  }
}

}  // namespace shell
