#pragma once
// File names between Qt's text and the bytes the system and the engine take: the local 8-bit
// encoding Qt uses for file names, so a name that is not valid text still reaches its file.
// Plain functions; any thread.
#include <QString>

#include <string>

namespace platform {

std::string FileSystemPath(const QString& path);
QString FromFileSystem(const std::string& path);

}  // namespace platform
