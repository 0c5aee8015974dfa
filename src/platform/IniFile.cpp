#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform {
namespace {

// The file's lines without their line ends; `crlf` tells which line end the file uses.
QStringList ReadLines(const QString& path, bool* endsWithNewline, bool* crlf) {
  QFile f(path);
  *endsWithNewline = true;
  *crlf = false;
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // a byte-order mark from a Windows editor
  if (text.isEmpty()) return {};
  QStringList lines = text.split('\n');
  *endsWithNewline = text.endsWith('\n');
  *crlf = text.contains("\r\n");
  if (*endsWithNewline) lines.removeLast();
  for (QString& l : lines) {
    if (l.endsWith('\r')) l.chop(1);
  }
  return lines;
}

// The section name of a "[name]" line, or a null string for any other line.
QString SectionOf(const QString& line) {
  const QString t = line.trimmed();
  if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']')) return t.mid(1, t.size() - 2).trimmed();
  return {};
}

// The key of a "key=value" line; a null string for comments and lines without '='.
QString KeyOf(const QString& line, QString* value) {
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
  bool nl = true, crlf = false;
  const QStringList lines = ReadLines(path_, &nl, &crlf);
  bool inSection = false;
  for (const QString& line : lines) {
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
  bool endsWithNewline = true, crlf = false;
  QStringList lines = ReadLines(path_, &endsWithNewline, &crlf);

  const QString entry = key + '=' + value;
  qsizetype sectionStart = -1;  // index of the matching "[section]" line
  qsizetype lastInSection = -1; // last non-blank line of that section
  bool done = false;
  for (qsizetype i = 0; i < lines.size() && !done; ++i) {
    const QString s = SectionOf(lines[i]);
    if (!s.isNull()) {
      if (sectionStart >= 0) break;  // left our section without finding the key
      if (SameName(s, section)) {
        sectionStart = i;
        lastInSection = i;
      }
      continue;
    }
    if (sectionStart < 0) continue;
    if (!lines[i].trimmed().isEmpty()) lastInSection = i;
    if (SameName(KeyOf(lines[i], nullptr), key)) {
      lines[i] = entry;
      done = true;
    }
  }
  if (!done) {
    if (sectionStart >= 0) {
      lines.insert(lastInSection + 1, entry);
    } else {
      lines << ('[' + section + ']') << entry;
    }
  }

  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QString text = lines.join(eol);
  if (endsWithNewline || !done) text += eol;
  const QByteArray bytes = text.toUtf8();
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace platform
