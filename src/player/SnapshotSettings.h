#pragma once
// The snapshot folder and picture type kept in option.ini, section SnapShot, with the repair
// of missing or unknown values. Nothing is cached: both are read at every use. UI thread only.
#include <QString>

#include <optional>

namespace player {

struct SnapshotSetting {
  QString value;             // the folder or the type in effect
  bool writeFailed = false;  // a missing value had to be written back and the write failed
};

// The folder: a stored absolute path other than "Error" is used as it stands (and created when
// missing); otherwise (nothing, empty, "Error" or a relative path) `defaultFolder` is created,
// written back and used.
SnapshotSetting SnapshotFolderRule(const QString& iniPath, const QString& defaultFolder);

// The type: exactly "BMP", "JPG", "GIF" or "PNG"; anything else (or nothing) becomes "BMP",
// written back.
SnapshotSetting SnapshotTypeRule(const QString& iniPath);

// The stored type when it is one of the four; nothing when the type rule would repair it. Only
// reads.
std::optional<QString> StoredSnapshotType(const QString& iniPath);

// ".bmp", ".jpg", ".gif" or ".png" for a type of the type rule.
QString SnapshotExtension(const QString& type);

// <folder>/<base name of movieFile>_<n><extension> with the smallest n from 1 that names no
// existing file. The base name drops the folder and the last extension only.
QString NextSnapshotPath(const QString& folder, const QString& movieFile, const QString& extension);

}  // namespace player
