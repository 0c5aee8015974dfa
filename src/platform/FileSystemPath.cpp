/*
 * Converts file names both ways through Qt's local 8-bit file-name encoding.
 */
#include "platform/FileSystemPath.h"

#include <QFile>

namespace platform {

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromFileSystem(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace platform
