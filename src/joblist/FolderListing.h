#pragma once
// The files of one folder, for adding a whole folder. Reads the disk; UI thread.
#include <QString>
#include <QStringList>

#include <optional>

namespace joblist {

// The full paths of the folder's regular files (links that lead to one included, hidden files
// included), sorted by name so that the order does not depend on the file system. Sub-folders
// are not entered; pipes, sockets, devices and links that lead nowhere are left out. Nothing when
// `folder` is empty or not an existing folder; an empty list for a folder without files.
// `leftOut`, when given, receives the paths of the entries left out that are not folders.
std::optional<QStringList> GetFilenames(const QString& folder, QStringList* leftOut = nullptr);

// True for a regular file or a link that leads to one. Opening a pipe or a device would block or
// read without end, so the add takes nothing else.
bool IsRegularFile(const QString& path);

}  // namespace joblist
