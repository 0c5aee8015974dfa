// Pausing, continuing and stopping a run. UI thread only.
#include <QAbstractButton>

#include "conversion/RunController.h"
#include "engine/conversion/FFmpegVCL.h"

namespace conversion {

void RunController::pauseAndOfferResume() {
  pause();
  w_.pause.button->hide();
  w_.resume.button->show();
}

void RunController::resumeAndOfferPause() {
  resume();
  w_.pause.button->show();
  w_.resume.button->hide();
}

void RunController::pause() {
  w_.pause.setEnabled(false);
  w_.resume.setEnabled(true);
  engine_.Pause();
}

void RunController::resume() {
  w_.pause.setEnabled(true);
  w_.resume.setEnabled(false);
  engine_.Resume();
}

void RunController::stop() {
  // Until the engine reports the end, the controls stay in their stopping state: no new run, no
  // adding, no second stop. Finishing a stopped task's output may take seconds; the workers do
  // that on their own and the window goes on meanwhile.
  w_.stop.setEnabled(false);
  // Pausing or continuing a run that is ending would do nothing.
  w_.pause.setEnabled(false);
  w_.resume.setEnabled(false);
  links_.lockSettings(false);
  engine_.Stop(false);
  links_.stopPreview();
}

void RunController::finishStop() {
  w_.pause.button->show();
  w_.resume.button->setEnabled(false);
  w_.resume.button->hide();
}

}  // namespace conversion
