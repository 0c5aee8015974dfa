/*
 * Maps each lock reason to the controls it concerns and keeps, per control, a bitset of the
 * reasons now holding it; both set() overloads filter through Concerns, so a reason never marks a
 * control it does not lock, and enabled() means an empty bitset.
 */
#include "shell/ControlLocks.h"

namespace shell {

namespace {

bool IsParameterList(Control c) {
  switch (c) {
    case Control::FrameSize:
    case Control::VideoBitrate:
    case Control::FrameRate:
    case Control::AudioBitrate:
    case Control::SampleRate:
    case Control::AspectMode:
      return true;
    default:
      return false;
  }
}

// Start counts as a row command, so an empty list or a working run locks it.
bool IsRowCommand(Control c) {
  return c == Control::Remove || c == Control::Rename || c == Control::Clear || c == Control::Start;
}

}  // namespace

Control ParameterListControl(optionlists::OptionParameter p) {
  using optionlists::OptionParameter;
  switch (p) {
    case OptionParameter::FrameSize:
      return Control::FrameSize;
    case OptionParameter::VideoBitrate:
      return Control::VideoBitrate;
    case OptionParameter::FrameRate:
      return Control::FrameRate;
    case OptionParameter::AudioBitrate:
      return Control::AudioBitrate;
    case OptionParameter::SampleRate:
      return Control::SampleRate;
    case OptionParameter::AspectMode:
      return Control::AspectMode;
  }
  // Only a value outside OptionParameter's enumerators reaches here.
  return Control::FrameSize;
}

bool Concerns(LockReason reason, Control control) {
  switch (reason) {
    case LockReason::Adding:
      // An add locks every control, the job list and the output folder button included.
      return true;
    case LockReason::RunWorking:
      return control == Control::Add || IsRowCommand(control);
    case LockReason::RunSettings:
      return control == Control::Categories || control == Control::Presets || IsParameterList(control) ||
             control == Control::OutputFolderBrowse;
    case LockReason::EmptyList:
      return IsRowCommand(control);
    case LockReason::AfterRun:
      return control == Control::Remove || control == Control::Rename;
    case LockReason::NotOffered:
      return IsParameterList(control);
  }
  return false;
}

// The list starts empty, so the row commands begin locked.
ControlLocks::ControlLocks() { set(LockReason::EmptyList, true); }

void ControlLocks::set(LockReason reason, bool on) {
  // Casts every index below kControlCount back to Control, relying on the enumerators running from
  // zero without gaps.
  for (std::size_t i = 0; i < kControlCount; ++i) set(static_cast<Control>(i), reason, on);
}

void ControlLocks::set(Control control, LockReason reason, bool on) {
  if (Concerns(reason, control)) reasons_[Index(control)].set(static_cast<std::size_t>(reason), on);
}

}  // namespace shell
