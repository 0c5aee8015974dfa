#include "player/SnapshotSettings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/IniFile.h"

namespace player {

namespace {

const QString kSection = QStringLiteral("SnapShot");
const QString kMissing = QStringLiteral("Error");

bool IsMissing(const QString& v) { return v.isEmpty() || v == kMissing; }

// A relative folder would land wherever the program happened to be started from.
bool IsMissingFolder(const QString& v) { return IsMissing(v) || !QDir::isAbsolutePath(v); }

bool WriteSetting(const QString& iniPath, const QString& key, const QString& value) {
  QDir().mkpath(QFileInfo(iniPath).absolutePath());
  return platform::IniFile(iniPath).WriteString(kSection, key, value);
}

}  // namespace

SnapshotSetting SnapshotFolderRule(const QString& iniPath, const QString& defaultFolder) {
  SnapshotSetting result;
  const QString stored = QFileInfo::exists(iniPath)
                             ? platform::IniFile(iniPath).ReadString(kSection, QStringLiteral("Dir"), kMissing)
                             : QString();
  if (!IsMissingFolder(stored)) {
    // A folder that cannot be created shows up when the picture is written.
    if (!QFileInfo(stored).isDir()) QDir().mkpath(stored);
    result.value = stored;
    return result;
  }
  if (!QFileInfo(defaultFolder).isDir()) QDir().mkpath(defaultFolder);
  result.value = defaultFolder;
  result.writeFailed = !WriteSetting(iniPath, QStringLiteral("Dir"), defaultFolder);
  return result;
}

std::optional<QString> StoredSnapshotType(const QString& iniPath) {
  const QString stored = QFileInfo::exists(iniPath)
                             ? platform::IniFile(iniPath).ReadString(kSection, QStringLiteral("Picture"), kMissing)
                             : QString();
  for (const char* known : {"BMP", "JPG", "GIF", "PNG"}) {
    if (stored == QLatin1String(known)) return stored;
  }
  return std::nullopt;
}

SnapshotSetting SnapshotTypeRule(const QString& iniPath) {
  SnapshotSetting result;
  if (const std::optional<QString> stored = StoredSnapshotType(iniPath)) {
    result.value = *stored;
    return result;
  }
  result.value = QStringLiteral("BMP");
  result.writeFailed = !WriteSetting(iniPath, QStringLiteral("Picture"), result.value);
  return result;
}

QString SnapshotExtension(const QString& type) { return QLatin1Char('.') + type.toLower(); }

QString NextSnapshotPath(const QString& folder, const QString& movieFile, const QString& extension) {
  const QString base = QFileInfo(movieFile).completeBaseName();
  const QDir dir(folder);
  for (qint64 n = 1;; ++n) {
    // Joined, not formatted: a "%3A" left in a downloaded file's name is no placeholder.
    const QString candidate = dir.filePath(base + QLatin1Char('_') + QString::number(n) + extension);
    // A dangling link counts as taken too: writing through it would create some other file.
    if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
  }
}

}  // namespace player
