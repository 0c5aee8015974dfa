/*
 * Lists a folder with QDir, asking for plain, hidden and system entries sorted by name, and splits
 * them by a std::filesystem status check into the paths to add and, when a list is given, the ones
 * left out.
 */
#include "joblist/FolderListing.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "platform/FileSystemPath.h"

namespace joblist {

bool IsRegularFile(const QString& path) {
  if (path.isEmpty()) return false;
  std::error_code ec;
  // An error in the status check gives false rather than an exception.
  return std::filesystem::is_regular_file(std::filesystem::path(platform::FileSystemPath(path)), ec) && !ec;
}

std::optional<QStringList> GetFilenames(const QString& folder, QStringList* leftOut) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return std::nullopt;
  const QDir dir(folder);
  QStringList paths;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    const QString path = dir.filePath(name);
    if (IsRegularFile(path)) {
      paths << path;
    } else if (leftOut) {
      *leftOut << path;
    }
  }
  return paths;
}

}  // namespace joblist
