/*
 * Resolves the output folder in effect at start-up and creates folders on demand.
 */
#include "shell/OutputFolderSetting.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

StartupOutputFolder ResolveStartupOutputFolder(const QString& stored, bool fileExists, const QString& defaultFolder) {
  const bool missing = !fileExists || stored.isEmpty() || stored == QStringLiteral("Error");
  // A relative stored path such as "out" is replaced by the default and written back.
  if (missing || !QDir::isAbsolutePath(stored)) return {defaultFolder, true};
  return {stored, false};
}

bool EnsureFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  if (QFileInfo(folder).isDir()) return true;
  return QDir().mkpath(folder);
}

}  // namespace shell
