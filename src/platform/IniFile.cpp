#include "platform/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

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
  QByteArray original;   // the file's bytes as read
  QList<Line> lines;
  bool bom = false;      // it starts with a UTF-8 byte-order mark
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

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(const QString& s) {
  return s.contains('\n') || s.contains('\r');
}

// True when "[section]" and "key=value" lines would read back as exactly these names: a name
// with spaces around it reads back trimmed, a key starting with ";" as a comment, one starting
// with "[" may read as a section, and one holding "=" ends early.
bool NamesReadBack(const QString& section, const QString& key) {
  const auto plain = [](const QString& name) {
    return !name.isEmpty() && name == name.trimmed() && !HasLineBreak(name);
  };
  return plain(section) && !section.contains(']') && plain(key) && !key.startsWith(';') &&
         !key.startsWith('[') && !key.contains('=');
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

// For a folder that refuses a new file beside the old one: the existing file is rewritten in
// place. Room for a longer text is claimed first where the file system can, the text is written
// over the old one and flushed, and only then is the file cut to its new length, so a failure
// never leaves an empty or shortened file; a write that fails half-way puts the old text back.
// Read access too: glibc's fallback for file systems without fallocate reads the file.
bool WriteInPlace(const QString& path, const QByteArray& before, const QByteArray& after) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  if (after.size() > before.size()) {
    const int room = ::posix_fallocate(fd, 0, static_cast<off_t>(after.size()));
    ok = room == 0 || room == EOPNOTSUPP || room == ENOSYS || room == EINVAL;
  }
  ok = ok && WriteAll(fd, after) && ::fsync(fd) == 0 && ::ftruncate(fd, static_cast<off_t>(after.size())) == 0;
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

  const QByteArray entry = (key + '=' + value).toUtf8();
  qsizetype sectionStart = -1;  // index of the matching "[section]" line
  qsizetype lastInSection = -1; // last non-blank line of that section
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

  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) {
    return file.exists && QFileInfo(path_).isFile() && WriteInPlace(path_, file.original, bytes);
  }
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

int IniFile::RemoveInterruptedSaves(const QString& path) {
  const QFileInfo settings(path);
  const QDir folder = settings.absoluteDir();
  // QSaveFile's temporary name: the file's name, a point and six random ASCII letters. A suffix
  // that reads like a word a user would type ("backup", "BACKUP", "Before") is left alone: a
  // random one looks like that only now and then, and a user's own copy must never go.
  const QRegularExpression temporaryName(
      QRegularExpression::anchoredPattern(QRegularExpression::escape(settings.fileName()) + "\\.[A-Za-z]{6}"));
  const QRegularExpression wordLike(QRegularExpression::anchoredPattern("[a-z]{6}|[A-Z]{6}|[A-Z][a-z]{5}"));
  const QDateTime recent = QDateTime::currentDateTime().addSecs(-10);
  int removed = 0;
  // Only names of the right length are looked at: the folder may hold much else.
  const QStringList candidates{settings.fileName() + QStringLiteral(".??????")};
  for (const QFileInfo& entry : folder.entryInfoList(candidates, QDir::Files | QDir::Hidden | QDir::System)) {
    if (entry.isSymLink() || !entry.isFile() || !temporaryName.match(entry.fileName()).hasMatch()) continue;
    if (wordLike.match(entry.suffix()).hasMatch()) continue;
    if (entry.lastModified() > recent) continue;
    if (QFile::remove(entry.absoluteFilePath())) ++removed;
  }
  return removed;
}

}  // namespace platform
