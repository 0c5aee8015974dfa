// Pausing, continuing and stopping a run. UI thread only.
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "engine/FFmpegVCL.h"
#include "shell/TForm1.h"

namespace shell {

namespace {

constexpr int kLogWarning = 24;  // FFmpeg's AV_LOG_WARNING

}  // namespace

void TForm1::bsSkinButton11Click() {
  btnPauseClick();  // pauses the engine and offers "继续"
  bsSkinButton11->hide();
  bsSkinButton12->show();
}

void TForm1::bsSkinButton12Click() {
  btnResumeClick();  // resumes the engine and offers "暂停"
  bsSkinButton11->show();
  bsSkinButton12->hide();
}

void TForm1::bsSkinButton10Click() {
  btnStopClick();  // ends the run and returns the controls to idle
}

void TForm1::btnPauseClick() {
  bsSkinButton11->setEnabled(false);
  N16->setEnabled(false);
  bsSkinButton12->setEnabled(true);
  N17->setEnabled(true);
  FFVCL->Pause();
}

void TForm1::btnResumeClick() {
  bsSkinButton11->setEnabled(true);
  N16->setEnabled(true);
  bsSkinButton12->setEnabled(false);
  N17->setEnabled(false);
  FFVCL->Resume();
}

void TForm1::btnStopClick() {
  bsSkinButton10->setEnabled(false);
  N13->setEnabled(false);
  bsSkinButton2->setEnabled(true);
  N12->setEnabled(true);
  Button23Click();
  const int run = FFVCL->RunNumber();
  FFVCL->Stop(true);
  StopPreviewPlayer();
  // The workers have been joined already; the second of grace before the task list is emptied
  // passes on a timer, so the window keeps painting and handles the stopped tasks' ends meanwhile.
  QTimer::singleShot(1000, this, [this, run] { finishStop(run); });
}

void TForm1::finishStop(int run) {
  // A run started during the second owns the task list and the controls now.
  if (closing_ || run != FFVCL->RunNumber()) return;
  if (!FFVCL->ClearTasks())
    logJobList(kLogWarning, QStringLiteral("Clearing the engine's tasks failed: %1").arg(QString::fromStdString(FFVCL->LastErrMsg)));
  setAddCommandsEnabled(true);
  bsSkinButton11->show();
  bsSkinButton12->setEnabled(false);
  bsSkinButton12->hide();
}

}  // namespace shell
