#pragma once
// Why each control that several parts of the window lock is locked, kept in one place: a control
// is enabled exactly when no reason locks it, in whatever order the reasons came and went. An add
// and a run may be under way at once and end in either order; neither undoes the other's lock.
// The window applies the result to its widgets (TForm1_controls.cpp). A plain value; UI thread.
#include <array>
#include <bitset>
#include <cstddef>

#include "optionlists/OptionParameter.h"

namespace shell {

// The controls more than one part of the window locks. One control stands for its button and its
// menu entries alike.
enum class Control {
  Add,         // "添加" and the six add entries of the menus
  Remove,      // "删除", "删除选择"
  Rename,      // "重命名", "重新命名"
  Clear,       // "清空", "清空文件"
  Start,       // "开始", "开始转换"
  MoveUp,      // "上移", "上移文件"
  MoveDown,    // "下移", "下移文件"
  JobList,     // the list itself
  Categories,  // the category list
  Presets,     // the preset list
  FrameSize,   // the six parameter lists
  VideoBitrate,
  FrameRate,
  AudioBitrate,
  SampleRate,
  AspectMode,
  OutputFolderBrowse,  // "浏览..."
};
inline constexpr std::size_t kControlCount = 17;

// The parameter list of `p`.
Control ParameterListControl(optionlists::OptionParameter p);

enum class LockReason {
  Adding,       // an add makes rows of the files it reads: whatever would change the rows, or the
                // choices the next rows are made from
  RunWorking,   // a run, from its start until the engine's end of it is handled: adding, and the
                // commands that would change or restart the rows
  RunSettings,  // a run converts with these choices: from its start until it is stopped or ends
  EmptyList,    // there is no row to act on
  AfterRun,     // after a run, removing and renaming wait for the next file added or row removed
  NotOffered,   // the preset leaves nothing to choose in this list (a sound-only preset's picture lists)
};
inline constexpr std::size_t kLockReasonCount = 6;

// Whether `reason` ever locks `control`.
bool Concerns(LockReason reason, Control control);

class ControlLocks {
 public:
  // As at start-up: the list is empty, nothing else locks.
  ControlLocks();

  // `reason` comes (on) or goes (off) for every control it concerns. Reasons are facts, not
  // counts: setting one that holds already changes nothing.
  void set(LockReason reason, bool on);
  // The same for one control only, where the reason concerns it.
  void set(Control control, LockReason reason, bool on);

  bool enabled(Control control) const { return reasons_[Index(control)].none(); }
  bool locks(LockReason reason, Control control) const {
    return reasons_[Index(control)].test(static_cast<std::size_t>(reason));
  }

 private:
  static std::size_t Index(Control c) { return static_cast<std::size_t>(c); }
  std::array<std::bitset<kLockReasonCount>, kControlCount> reasons_{};
};

}  // namespace shell
