#include "presets/OutputNaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace presets {

namespace {

using FileId = std::pair<quint64, quint64>;

QString CleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// What a path is on disk, looked at once per name tried.
struct OnDisk {
  bool exists = false;           // anything at all, a link leading nowhere included
  bool folder = false;           // a folder, or a link to one
  std::optional<FileId> fileId;  // the file reached, when it can be reached
};

OnDisk Look(const QString& path) {
  OnDisk d;
  const QByteArray native = QFile::encodeName(path);
  struct stat own {};
  if (::lstat(native.constData(), &own) != 0) return d;
  d.exists = true;
  struct stat reached {};
  if (::stat(native.constData(), &reached) == 0) {
    d.folder = S_ISDIR(reached.st_mode);
    d.fileId = FileId(static_cast<quint64>(reached.st_dev), static_cast<quint64>(reached.st_ino));
  }
  return d;
}

std::optional<FileId> IdentityOf(const QString& path) { return path.isEmpty() ? std::nullopt : Look(path).fileId; }

// Everything a name tried is checked against, gathered once per search.
class NameSearch {
 public:
  NameSearch(const QString& outputFolder, const QString& ownInput, const OutputNameRules& rules)
      : folder_(CleanAbsolute(outputFolder)), rules_(rules) {
    if (!ownInput.isEmpty()) {
      ownInput_ = CleanAbsolute(ownInput);
      ownInputId_ = IdentityOf(ownInput_);
    }
  }

  QString pathOf(const QString& name) const { return QDir::cleanPath(folder_ + '/' + name); }

  bool isTaken(const QString& name) const {
    if (rules_.rows) {
      const int others = rules_.rows->outputNameCount(name) - (name == rules_.ownOutputName ? 1 : 0);
      if (others > 0) return true;
    }
    const QString path = pathOf(name);
    if (!ownInput_.isEmpty() && path == ownInput_) return true;
    if (rules_.rows && rules_.rows->isInput(path, std::nullopt)) return true;
    const OnDisk disk = Look(path);
    if (!disk.exists) return false;
    // The same input reached through another name (a link) is still the input.
    if (disk.fileId) {
      if (ownInputId_ && *disk.fileId == *ownInputId_) return true;
      if (rules_.rows && rules_.rows->isInput(QString(), disk.fileId)) return true;
    }
    // A name is taken on disk by anything but a folder: a file, a special file, or a link that
    // leads nowhere (writing through it would create its target).
    return !rules_.overwriteExisting && !disk.folder;
  }

 private:
  QString folder_;
  const OutputNameRules& rules_;
  QString ownInput_;
  std::optional<FileId> ownInputId_;
};

QString FirstFreeName(const QString& stem, const QString& nameExtension, const NameSearch& search) {
  const QString plain = FitFileName(stem, nameExtension);
  if (!search.isTaken(plain)) return search.pathOf(plain);
  // The rows and the folder are finite, so a free number always comes.
  for (qint64 n = 1;; ++n) {
    const QString numbered = FitFileName(stem, '_' + QString::number(n) + nameExtension);
    if (!search.isTaken(numbered)) return search.pathOf(numbered);
  }
}

}  // namespace

QString NameWithExtension(const QString& pathOrName, const QString& extension) {
  const QString name = QFileInfo(pathOrName).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  // A hidden file's leading dot starts its name, not an extension: ".clip" gives ".clip.mp3".
  return (dot <= 0 ? name : name.left(dot)) + extension;
}

QString ExtensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  return dot <= 0 ? QString() : name.mid(dot);
}

QString FitFileName(const QString& stem, const QString& tail) {
  const qsizetype room = kMaxFileNameBytes - tail.toUtf8().size();
  if (stem.toUtf8().size() <= room) return stem + tail;
  // Whole characters only: a surrogate pair is one character, and the cut never splits it.
  QString kept;
  qsizetype used = 0;
  for (qsizetype i = 0; i < stem.size();) {
    const qsizetype length = stem[i].isHighSurrogate() && i + 1 < stem.size() && stem[i + 1].isLowSurrogate() ? 2 : 1;
    const QString character = stem.mid(i, length);
    const qsizetype bytes = character.toUtf8().size();
    if (used + bytes > room) break;
    kept += character;
    used += bytes;
    i += length;
  }
  return kept + tail;
}

void TakenOutputNames::addOutputName(const QString& name) {
  if (!name.isEmpty()) ++names_[name];
}

void TakenOutputNames::removeOutputName(const QString& name) {
  const auto it = names_.find(name);
  if (it == names_.end()) return;
  if (--it.value() <= 0) names_.erase(it);
}

void TakenOutputNames::addInput(const QString& path) {
  if (path.isEmpty()) return;
  Input& input = inputs_[CleanAbsolute(path)];
  if (input.count++ == 0) {
    input.fileId = IdentityOf(path);
    if (input.fileId) ++inputFiles_[*input.fileId];
  }
}

void TakenOutputNames::removeInput(const QString& path) {
  if (path.isEmpty()) return;
  const auto it = inputs_.find(CleanAbsolute(path));
  if (it == inputs_.end()) return;
  if (--it.value().count > 0) return;
  if (const auto id = it.value().fileId) {
    const auto file = inputFiles_.find(*id);
    if (file != inputFiles_.end() && --file.value() <= 0) inputFiles_.erase(file);
  }
  inputs_.erase(it);
}

void TakenOutputNames::clear() {
  names_.clear();
  inputs_.clear();
  inputFiles_.clear();
}

bool TakenOutputNames::isInput(const QString& cleanAbsolutePath, const std::optional<FileId>& fileId) const {
  if (!cleanAbsolutePath.isEmpty() && inputs_.contains(cleanAbsolutePath)) return true;
  return fileId && inputFiles_.contains(*fileId);
}

QString FreeOutputPath(const QString& outputFolder, const QString& inputPath, const QString& nameExtension,
                       const OutputNameRules& rules) {
  const QString name = NameWithExtension(inputPath, nameExtension);
  return FirstFreeName(name.left(name.size() - nameExtension.size()), nameExtension,
                       NameSearch(outputFolder, inputPath, rules));
}

QString FreeRenamedOutputPath(const QString& outputFolder, const QString& name, const QString& nameExtension,
                              const OutputNameRules& rules) {
  const QString extension = name.endsWith(nameExtension) ? nameExtension : QString();
  return FirstFreeName(name.left(name.size() - extension.size()), extension,
                       NameSearch(outputFolder, QString(), rules));
}

}  // namespace presets
