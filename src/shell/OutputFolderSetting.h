#pragma once
// How the stored output folder becomes the folder in effect at start-up.
#include <QString>

namespace shell {

struct StartupOutputFolder {
  QString folder;          // the folder in effect
  bool writeBack = false;  // store `folder` as the setting (it was missing)
};

// `stored` is the value read with the default "Error" (a null string when the file does not
// exist). A missing value, or one that is not an absolute path, gives the default folder,
// written back; any other value is used as it stands.
StartupOutputFolder ResolveStartupOutputFolder(const QString& stored, bool fileExists, const QString& defaultFolder);

// Creates `folder` with its missing parents unless it exists; false when it is not a folder afterwards.
bool EnsureFolder(const QString& folder);

}  // namespace shell
