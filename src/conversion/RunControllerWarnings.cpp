// The run's warning boxes: one per failed task or refused row, each opened from a queued call
// once the handler that found the failure has made all its changes, and one after another, never
// one inside another. A box's own event loop keeps the run going: progress, task ends and the
// run's end are handled while it is open. UI thread only.
#include <QMetaObject>

#include "conversion/RunController.h"
#include "engine/conversion/FFmpegVCL.h"
#include "platform/Dialogs.h"

namespace conversion {

void RunController::warnAfterHandler(const QString& text, std::optional<int> onlyInRun) {
  pendingRunWarnings_.push_back({text, onlyInRun});
  // While a box is open, the loop that opened it shows this one when the box closes.
  if (runWarningOpen_ || runWarningPosted_) return;
  runWarningPosted_ = true;
  QMetaObject::invokeMethod(
      this, [this] { showRunWarnings(); }, Qt::QueuedConnection);
}

void RunController::showRunWarnings() {
  runWarningPosted_ = false;
  runWarningOpen_ = true;
  while (!pendingRunWarnings_.empty() && !links_.closing()) {
    const RunWarning next = pendingRunWarnings_.front();
    pendingRunWarnings_.pop_front();
    if (next.onlyInRun && *next.onlyInRun != engine_.RunNumber()) continue;
    platform::UserDialogs().Warning(w_.dialogParent, w_.dialogTitle, next.text);
  }
  runWarningOpen_ = false;
  if (links_.closing()) pendingRunWarnings_.clear();
}

}  // namespace conversion
