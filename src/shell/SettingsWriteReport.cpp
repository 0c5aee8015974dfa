/*
 * While start-up collects, paths that failed to be written are gathered without duplicates;
 * EndStartup shows one warning naming only the first, and afterwards each failure warns at once.
 */
#include "shell/SettingsWriteReport.h"

#include <QStringList>

#include "platform/Dialogs.h"
#include "shell/AppTitle.h"

namespace shell {
namespace {
// Shared by every caller; BeginStartup opens the collecting window and EndStartup closes it.
bool g_collecting = false;
QStringList g_failed;
}  // namespace

void SettingsWriteReport::BeginStartup() {
  g_collecting = true;
  g_failed.clear();
}

void SettingsWriteReport::EndStartup(QWidget* parent) {
  g_collecting = false;
  if (g_failed.isEmpty()) return;
  const QString path = g_failed.first();
  g_failed.clear();
  platform::UserDialogs().Warning(parent, kAppTitle, Message(path));
}

void SettingsWriteReport::Failed(QWidget* parent, const QString& path) {
  if (g_collecting) {
    if (!g_failed.contains(path)) g_failed << path;
    return;
  }
  platform::UserDialogs().Warning(parent, kAppTitle, Message(path));
}

QString SettingsWriteReport::Message(const QString& path) { return QStringLiteral("Unable to write to %1").arg(path); }

}  // namespace shell
