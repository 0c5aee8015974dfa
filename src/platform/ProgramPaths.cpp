/*
 * Builds every path from three base folders, each taken from the override config when that field
 * is non-empty and from the platform otherwise; the override lives in one function-local static.
 */
#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

ProgramPathsConfig& Overrides() {
  static ProgramPathsConfig config;
  return config;
}

QString ConfigDir() {
  if (!Overrides().configDir.isEmpty()) return Overrides().configDir;
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString HomeDir() {
  if (!Overrides().homeDir.isEmpty()) return Overrides().homeDir;
  return QDir::homePath();
}

}  // namespace

QString ProgramPaths::SettingsFile() { return QDir(ConfigDir()).filePath(QStringLiteral("option.ini")); }

QString ProgramPaths::DefaultOutputFolder() { return QDir(HomeDir()).filePath(QStringLiteral("Zantiv视频软件/输出")); }

QString ProgramPaths::DefaultSnapshotFolder() {
  return QDir(HomeDir()).filePath(QStringLiteral("Zantiv视频软件/快照"));
}

QString ProgramPaths::ProgramDir() {
  if (!Overrides().programDir.isEmpty()) return Overrides().programDir;
  return QCoreApplication::applicationDirPath();
}

// Goes through the same override as the default folders.
QString ProgramPaths::HomeFolder() { return HomeDir(); }

QString ProgramPaths::CompletionSound() { return QDir(ProgramDir()).filePath(QStringLiteral("sounds/ring001.wav")); }

// Replaces all three fields at once, so a field left empty here returns to the real folder.
void ProgramPaths::Override(const ProgramPathsConfig& config) { Overrides() = config; }

}  // namespace platform
