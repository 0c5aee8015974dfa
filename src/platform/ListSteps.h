#pragma once
// The selection steps of a closed drop-down list under the keyboard and the mouse wheel,
// shared by the program's two kinds of list.
#include <optional>

class QKeyEvent;
class QWheelEvent;

namespace platform {

// The index a navigation key asks for (not yet clamped), or nothing for any other key.
std::optional<int> KeyStepTarget(const QKeyEvent& event, int current, int count, int page);
// The index a wheel turn asks for (not yet clamped), or nothing when it did not turn.
std::optional<int> WheelStepTarget(const QWheelEvent& event, int current);
// `target` clamped to the list; nothing when the list is empty or the selection would not move.
std::optional<int> MovedIndex(int target, int current, int count);

}  // namespace platform
