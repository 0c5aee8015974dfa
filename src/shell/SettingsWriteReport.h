#pragma once
// Reports settings files that could not be written. During start-up the failures are
// collected and shown once, in one warning box, when the windows are up; afterwards each
// failure is shown when it happens. UI thread only.
#include <QString>

class QWidget;

namespace shell {

class SettingsWriteReport {
 public:
  // Collect from now on instead of showing.
  static void BeginStartup();
  // Shows the collected failures once (if any) and goes back to showing them at once.
  static void EndStartup(QWidget* parent);
  // A write of `path` failed.
  static void Failed(QWidget* parent, const QString& path);
  // The text shown for a failed write of `path`.
  static QString Message(const QString& path);
};

}  // namespace shell
