#pragma once
// The options dialog's choices that shape a run, in the form the run reads them. Plain values.

namespace conversion {

// The priority the conversion's worker threads run at.
enum class ThreadPriority { Idle, Lowest, Lower, Normal };

// What the program does once a whole run has ended.
enum class AfterDoneAction { OpenOutputFolder, PowerOff, PlaySound, Nothing };

}  // namespace conversion
