// Pausing, continuing and stopping a run. UI thread only.
#include <QAction>
#include <QPushButton>
#include <QToolButton>

#include "engine/conversion/FFmpegVCL.h"
#include "shell/TForm1.h"

namespace shell {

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
  // Until the engine reports the end, the controls stay in their stopping state: no new run, no
  // adding, no second stop. Finishing a stopped task's output may take seconds; the workers do
  // that on their own and the window goes on meanwhile.
  bsSkinButton10->setEnabled(false);
  N13->setEnabled(false);
  // Pausing or continuing a run that is ending would do nothing.
  for (QToolButton* b : {bsSkinButton11, bsSkinButton12}) b->setEnabled(false);
  for (QAction* a : {N16, N17}) a->setEnabled(false);
  Button23Click();
  FFVCL->Stop(false);
  StopPreviewPlayer();
}

void TForm1::finishStop() {
  bsSkinButton11->show();
  bsSkinButton12->setEnabled(false);
  bsSkinButton12->hide();
}

}  // namespace shell
