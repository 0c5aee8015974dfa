#pragma once
// When the main window counts as activated: at its first activation and whenever the focus comes
// back to it from another window of the program, never from another application. UI thread only.

namespace shell {

class ActivationWatch {
 public:
  // Where the application's focus went.
  enum class Focus {
    OtherApplication,  // no window of the program has it
    Transient,         // a menu, drop-down or hint: it has the focus only while it is open
    OwnWindow,         // another window of the program
    MainWindow,
  };
  // True when this move activates the main window.
  bool FocusMoved(Focus to);

 private:
  bool activatedOnce_ = false;
  // Another window of the program had the focus since the main window last had it.
  bool focusWasInOwnWindow_ = false;
};

}  // namespace shell
