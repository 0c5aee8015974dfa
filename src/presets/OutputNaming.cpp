#include "presets/OutputNaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <filesystem>
#include <system_error>

namespace presets {

namespace fs = std::filesystem;

namespace {

fs::path NativePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString Normalised(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// A name is taken on disk by anything but a folder: a file, a special file, or a link that leads
// nowhere (writing through it would create its target). Anything unreadable leaves it free.
bool TakenOnDisk(const fs::path& p) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(p, ec);
  if (ec || !fs::exists(own)) return false;
  if (!fs::is_symlink(own)) return !fs::is_directory(own);
  const fs::file_status target = fs::status(p, ec);
  return ec || !fs::is_directory(target);
}

class TakenNames {
 public:
  TakenNames(const QString& ownInput, const OutputNameRules& rules) : overwrite_(rules.overwriteExisting) {
    for (const QString& p : rules.otherRowsOutputPaths) outputs_.insert(Normalised(p));
    QSet<QString> inputs;
    if (!ownInput.isEmpty()) inputs.insert(Normalised(ownInput));
    for (const QString& p : rules.rowsInputPaths) inputs.insert(Normalised(p));
    inputs_ = inputs;
    for (const QString& p : inputs) inputFiles_.append(NativePath(p));
  }

  bool IsTaken(const QString& candidate) const {
    const QString path = Normalised(candidate);
    if (outputs_.contains(path) || inputs_.contains(path)) return true;
    const fs::path native = NativePath(path);
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(native, ec);
    if (ec || !fs::exists(own)) return false;
    // The same input reached through another name (a link) is still the input.
    for (const fs::path& input : inputFiles_) {
      std::error_code eq;
      if (fs::equivalent(native, input, eq) && !eq) return true;
    }
    return !overwrite_ && TakenOnDisk(native);
  }

 private:
  bool overwrite_;
  QSet<QString> outputs_;
  QSet<QString> inputs_;
  QList<fs::path> inputFiles_;
};

}  // namespace

QString NameWithExtension(const QString& pathOrName, const QString& extension) {
  const QString name = QFileInfo(pathOrName).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  // A hidden file's leading dot starts its name, not an extension: ".clip" gives ".clip.mp3".
  return (dot <= 0 ? name : name.left(dot)) + extension;
}

namespace {

QString FirstFreeName(const QString& plain, const QString& nameExtension, const TakenNames& taken) {
  if (!taken.IsTaken(plain)) return plain;
  const QString stem = plain.left(plain.size() - nameExtension.size());
  // The rows and the folder are finite, so a free number always comes.
  for (qint64 n = 1;; ++n) {
    const QString numbered = stem + '_' + QString::number(n) + nameExtension;
    if (!taken.IsTaken(numbered)) return numbered;
  }
}

}  // namespace

QString FreeOutputPath(const QString& outputFolder, const QString& inputPath, const QString& nameExtension,
                       const OutputNameRules& rules) {
  const QString plain = QDir(outputFolder).filePath(NameWithExtension(inputPath, nameExtension));
  return FirstFreeName(plain, nameExtension, TakenNames(inputPath, rules));
}

QString FreeRenamedOutputPath(const QString& outputFolder, const QString& name, const QString& nameExtension,
                              const OutputNameRules& rules) {
  return FirstFreeName(QDir(outputFolder).filePath(name), nameExtension, TakenNames(QString(), rules));
}

}  // namespace presets
