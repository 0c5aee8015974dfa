#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace platform {
namespace {

// The file as lines of raw bytes, so that a line the program does not touch is written back
// exactly as it was, whatever its encoding.
struct Lines {
  bool readable = true;        // false: the file exists but could not be read
  QList<QByteArray> lines;     // without their line ends
  bool endsWithNewline = true;
  bool crlf = false;           // the file's own line end
  bool bom = false;            // it starts with a UTF-8 byte-order mark
};

Lines ReadLines(const QString& path) {
  Lines out;
  QFile f(path);
  if (!f.exists()) return out;
  if (!f.open(QIODevice::ReadOnly)) {
    out.readable = false;
    return out;
  }
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    out.readable = false;
    return out;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    out.bom = true;
    bytes.remove(0, 3);
  }
  if (bytes.isEmpty()) return out;
  out.endsWithNewline = bytes.endsWith('\n');
  out.crlf = bytes.contains("\r\n");
  out.lines = bytes.split('\n');
  if (out.endsWithNewline) out.lines.removeLast();
  for (QByteArray& l : out.lines) {
    if (l.endsWith('\r')) l.chop(1);
  }
  return out;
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

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Lines file = ReadLines(path_);
  bool inSection = false;
  for (const QByteArray& line : file.lines) {
    const QString s = SectionOf(line);
    if (!s.isNull()) {
      inSection = SameName(s, section);
      continue;
    }
    if (!inSection) continue;
    QString value;
    if (SameName(KeyOf(line, &value), key)) return value;
  }
  return defaultValue;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (HasLineBreak(value) || HasLineBreak(section) || HasLineBreak(key) || key.trimmed().isEmpty() ||
      key.contains('=') || section.trimmed().isEmpty() || section.contains(']')) {
    return false;
  }
  Lines file = ReadLines(path_);
  // A file that exists but cannot be read must not be replaced by one holding only this key.
  if (!file.readable) return false;

  const QByteArray entry = (key + '=' + value).toUtf8();
  qsizetype sectionStart = -1;  // index of the matching "[section]" line
  qsizetype lastInSection = -1; // last non-blank line of that section
  bool done = false;
  for (qsizetype i = 0; i < file.lines.size() && !done; ++i) {
    const QString s = SectionOf(file.lines[i]);
    if (!s.isNull()) {
      if (sectionStart >= 0) break;  // left our section without finding the key
      if (SameName(s, section)) {
        sectionStart = i;
        lastInSection = i;
      }
      continue;
    }
    if (sectionStart < 0) continue;
    if (!file.lines[i].trimmed().isEmpty()) lastInSection = i;
    if (SameName(KeyOf(file.lines[i], nullptr), key)) {
      file.lines[i] = entry;
      done = true;
    }
  }
  if (!done) {
    if (sectionStart >= 0) {
      file.lines.insert(lastInSection + 1, entry);
    } else {
      file.lines << ('[' + section + ']').toUtf8() << entry;
    }
  }

  const QByteArray eol = file.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
  QByteArray bytes = file.bom ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
  bytes += file.lines.join(eol);
  if (file.endsWithNewline || !done) bytes += eol;

  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace platform
