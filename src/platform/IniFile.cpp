#include "platform/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// One line of the file as raw bytes, so that a line the program does not touch is written
// back exactly as it was, whatever its encoding, with its own line end.
struct Line {
  QByteArray text;  // without the line end
  QByteArray end;   // "\n", "\r\n", or empty for a last line without one
};

struct Lines {
  bool readable = true;  // false: the file exists but could not be read
  bool exists = false;
  QByteArray original;  // the file's bytes as read
  QList<Line> lines;
  bool bom = false;  // it starts with a UTF-8 byte-order mark
};

Lines ReadLines(const QString& path) {
  Lines out;
  QFile f(path);
  if (!f.exists()) return out;
  out.exists = true;
  if (!f.open(QIODevice::ReadOnly)) {
    out.readable = false;
    return out;
  }
  out.original = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    out.readable = false;
    return out;
  }
  QByteArray bytes = out.original;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    out.bom = true;
    bytes.remove(0, 3);
  }
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype nl = bytes.indexOf('\n', start);
    Line line;
    if (nl < 0) {
      line.text = bytes.mid(start);
      start = bytes.size();
    } else {
      const bool crlf = nl > start && bytes[nl - 1] == '\r';
      line.text = bytes.mid(start, nl - start - (crlf ? 1 : 0));
      line.end = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
      start = nl + 1;
    }
    out.lines << line;
  }
  return out;
}

// The line end a line added after line `i` takes: that line's own, or for a last line without
// one, the end of the nearest line above that has one ("\n" in a file without any).
QByteArray EndBefore(const QList<Line>& lines, qsizetype i) {
  for (; i >= 0; --i) {
    if (!lines[i].end.isEmpty()) return lines[i].end;
  }
  return QByteArrayLiteral("\n");
}

// Adds `text` after line `i` (-1: at the start) with the line end of the line before it.
void InsertAfter(QList<Line>& lines, qsizetype i, const QByteArray& text) {
  const QByteArray end = EndBefore(lines, i);
  if (i >= 0 && lines[i].end.isEmpty()) lines[i].end = end;  // it is no longer the last line
  lines.insert(i + 1, Line{text, end});
}

// The section name of a "[name]" line, or a null string for any other line.
QString SectionOf(const QByteArray& raw) {
  const QString t = QString::fromUtf8(raw).trimmed();
  if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']')) return t.mid(1, t.size() - 2).trimmed();
  return {};
}

// The key of a "key=value" line; a null string for comments and lines without '='.
QString KeyOf(const QByteArray& raw, QString* value) {
  const QString line = QString::fromUtf8(raw);
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(';')) return {};
  const qsizetype eq = line.indexOf('=');
  if (eq <= 0) return {};
  // The value is kept as written: " 1" is not "1".
  if (value) *value = line.mid(eq + 1);
  return line.left(eq).trimmed();
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool HasLineBreak(const QString& s) { return s.contains('\n') || s.contains('\r'); }

// True when "[section]" and "key=value" lines would read back as exactly these names: a name
// with spaces around it reads back trimmed, a key starting with ";" as a comment, one starting
// with "[" may read as a section, and one holding "=" ends early.
bool NamesReadBack(const QString& section, const QString& key) {
  const auto plain = [](const QString& name) {
    return !name.isEmpty() && name == name.trimmed() && !HasLineBreak(name);
  };
  return plain(section) && !section.contains(']') && plain(key) && !key.startsWith(';') && !key.startsWith('[') &&
         !key.contains('=');
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// What a save's temporary file is called after the settings file's own name: a mark of this
// program's, so that the leftover of a save cut off before its rename is told apart from any
// copy a user keeps beside the file ("option.ini.backup").
constexpr char kSaveMark[] = ".zantiv-save.";

// Where a save of `path` goes: a symbolic link is followed, so that the link stays a link.
QString SaveTarget(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

// A name beside `target` for the save's file: the mark and six random letters or digits.
QByteArray SaveFileName(const QString& target) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString name = target + QLatin1String(kSaveMark);
  for (int i = 0; i < 6; ++i) name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
  return QFile::encodeName(name);
}

// Gives the unnamed file `fd` a name beside `target`; false when the system cannot.
bool NameUnnamed(int fd, const QString& target, QByteArray* name) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = SaveFileName(target);
    if (::linkat(fd, "", AT_FDCWD, name->constData(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name->constData(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) break;
  }
  name->clear();
  return false;
}

// A new named file beside `target`, or -1.
int CreateNamed(const QString& target, mode_t mode, QByteArray* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = SaveFileName(target);
    const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  name->clear();
  return -1;
}

// Writes `bytes` to `fd` and to disk, with `mode` (the old file's permissions) when given.
bool WriteToDisk(int fd, const QByteArray& bytes, std::optional<mode_t> mode) {
  return WriteAll(fd, bytes) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0;
}

// The save as a new file put in the old one's place by one rename. The file is written unnamed
// where the file system allows it and named only just before the rename, so that a save cut
// off before its end leaves nothing, or, in the moment between, a file with the save's mark
// (RemoveInterruptedSaves). Until it takes the old file's permissions only its owner may read
// it. Empty when the folder refuses a new file.
std::optional<bool> SaveBeside(const QString& target, const QByteArray& bytes) {
  const QByteArray targetName = QFile::encodeName(target);
  struct stat old {};
  std::optional<mode_t> mode;
  if (::stat(targetName.constData(), &old) == 0) mode = old.st_mode & 07777;
  const mode_t creation = mode ? 0600 : 0666;  // a new settings file takes the umask
  QByteArray name;
  const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
  if (const int unnamed = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creation); unnamed >= 0) {
    const bool written = WriteToDisk(unnamed, bytes, mode);
    const bool named = written && NameUnnamed(unnamed, target, &name);
    const bool closed = ::close(unnamed) == 0;
    if (!written || (named && !closed)) {
      if (named) ::unlink(name.constData());
      return false;
    }
    if (!named) name.clear();  // written, but the system cannot name it: a named file below
  }
  if (name.isEmpty()) {
    const int fd = CreateNamed(target, creation, &name);
    if (fd < 0) return std::nullopt;
    const bool written = WriteToDisk(fd, bytes, mode);
    if (::close(fd) != 0 || !written) {
      ::unlink(name.constData());
      return false;
    }
  }
  if (::rename(name.constData(), targetName.constData()) == 0) return true;
  ::unlink(name.constData());
  return false;
}

// `text` made `length` bytes long with what the reader skips and the next save drops: a last
// line of spaces.
QByteArray PaddedTo(const QByteArray& text, qsizetype length) {
  QByteArray out = text;
  if (out.size() < length && !out.isEmpty() && !out.endsWith('\n')) out += '\n';
  if (out.size() < length) out.append(length - out.size(), ' ');
  return out;
}

// True for the padding a save cut off before its last step leaves: a last line of spaces only.
bool IsPadding(const Line& line) {
  return line.end.isEmpty() && !line.text.isEmpty() && line.text.count(' ') == line.text.size();
}

// For a folder that refuses a new file beside the old one: the existing file is rewritten in
// place, and a kill at any moment leaves the old text or the new one, never a mix of the two.
// The new text goes over the old one in one write call, and Linux copies a call's data into a
// file page by page, letting a kill in only between pages: a settings file within a page (4 KiB;
// ours holds a few hundred bytes) changes whole or not at all. A shorter text is written padded
// to the old length (PaddedTo), and only then, once it is on disk, is the file cut to the new
// length: until the cut it reads as the new text. Room for a longer text is claimed first
// without changing the file's length, so that a full disk fails before anything is written; a
// write that fails half-way puts the old text back.
bool WriteInPlace(const QString& path, const QByteArray& before, const QByteArray& after) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  if (after.size() > before.size() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(after.size())) != 0) {
    ok = errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
  }
  ok = ok && WriteAll(fd, PaddedTo(after, before.size())) && ::fsync(fd) == 0 &&
       ::ftruncate(fd, static_cast<off_t>(after.size())) == 0;
  if (!ok) {
    [[maybe_unused]] const bool restored =
        WriteAll(fd, before) && ::ftruncate(fd, static_cast<off_t>(before.size())) == 0;
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Lines file = ReadLines(path_);
  bool inSection = false;
  for (const Line& line : file.lines) {
    const QString s = SectionOf(line.text);
    if (!s.isNull()) {
      inSection = SameName(s, section);
      continue;
    }
    if (!inSection) continue;
    QString value;
    if (SameName(KeyOf(line.text, &value), key)) return value;
  }
  return defaultValue;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (HasLineBreak(value) || !NamesReadBack(section, key)) return false;
  Lines file = ReadLines(path_);
  // A file that exists but cannot be read must not be replaced by one holding only this key.
  if (!file.readable) return false;
  // An in-place save killed before its last step left its padding: no line of the file.
  if (!file.lines.isEmpty() && IsPadding(file.lines.last())) file.lines.removeLast();

  const QByteArray entry = (key + '=' + value).toUtf8();
  qsizetype sectionStart = -1;   // index of the matching "[section]" line
  qsizetype lastInSection = -1;  // last non-blank line of that section
  bool done = false;
  for (qsizetype i = 0; i < file.lines.size() && !done; ++i) {
    const QString s = SectionOf(file.lines[i].text);
    if (!s.isNull()) {
      if (sectionStart >= 0) break;  // left our section without finding the key
      if (SameName(s, section)) {
        sectionStart = i;
        lastInSection = i;
      }
      continue;
    }
    if (sectionStart < 0) continue;
    if (!file.lines[i].text.trimmed().isEmpty()) lastInSection = i;
    if (SameName(KeyOf(file.lines[i].text, nullptr), key)) {
      file.lines[i].text = entry;
      done = true;
    }
  }
  if (!done) {
    if (sectionStart >= 0) {
      InsertAfter(file.lines, lastInSection, entry);
    } else {
      InsertAfter(file.lines, file.lines.size() - 1, ('[' + section + ']').toUtf8());
      InsertAfter(file.lines, file.lines.size() - 1, entry);
    }
  }

  QByteArray bytes = file.bom ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
  for (const Line& line : file.lines) bytes += line.text + line.end;

  const QString target = SaveTarget(path_);
  if (const std::optional<bool> saved = SaveBeside(target, bytes)) return *saved;
  return file.exists && QFileInfo(target).isFile() && WriteInPlace(target, file.original, bytes);
}

int IniFile::RemoveInterruptedSaves(const QString& path) {
  const QFileInfo settings(path);
  const QDir folder = settings.absoluteDir();
  const QString ownPrefix = settings.fileName() + QLatin1String(kSaveMark);
  // Saves of earlier versions went through QSaveFile, whose temporary name is the file's name, a
  // point and six random ASCII letters. A suffix that reads like a word a user would type
  // ("backup", "BACKUP", "Before") is left alone: a random one looks like that only now and
  // then, and a user's own copy must never go.
  const QRegularExpression earlierName(
      QRegularExpression::anchoredPattern(QRegularExpression::escape(settings.fileName()) + "\\.[A-Za-z]{6}"));
  const QRegularExpression wordLike(QRegularExpression::anchoredPattern("[a-z]{6}|[A-Z]{6}|[A-Z][a-z]{5}"));
  const QDateTime recent = QDateTime::currentDateTime().addSecs(-10);
  int removed = 0;
  // Only names a save can have are looked at: the folder may hold much else.
  const QStringList candidates{ownPrefix + QLatin1Char('*'), settings.fileName() + QStringLiteral(".??????")};
  for (const QFileInfo& entry : folder.entryInfoList(candidates, QDir::Files | QDir::Hidden | QDir::System)) {
    if (entry.isSymLink() || !entry.isFile()) continue;
    const bool own = entry.fileName().startsWith(ownPrefix) && entry.fileName().size() > ownPrefix.size();
    if (!own && (!earlierName.match(entry.fileName()).hasMatch() || wordLike.match(entry.suffix()).hasMatch()))
      continue;
    if (entry.lastModified() > recent) continue;
    if (QFile::remove(entry.absoluteFilePath())) ++removed;
  }
  return removed;
}

}  // namespace platform
