/*
 * Decides from each focus move whether the main window activates, remembering whether another
 * window of the program held the focus meanwhile.
 */
#include "shell/ActivationWatch.h"

namespace shell {

bool ActivationWatch::FocusMoved(Focus to) {
  switch (to) {
    case Focus::OtherApplication:
      focusWasInOwnWindow_ = false;  // coming back from another application moves no focus
      return false;
    case Focus::Transient:
      return false;
    case Focus::OwnWindow:
      focusWasInOwnWindow_ = true;
      return false;
    case Focus::MainWindow:
      break;
  }
  // The first move here always activates; later ones only after an OwnWindow move not followed by
  // OtherApplication.
  const bool activates = !activatedOnce_ || focusWasInOwnWindow_;
  activatedOnce_ = true;
  focusWasInOwnWindow_ = false;
  return activates;
}

}  // namespace shell
