/*
 * Typed readers over Qt's JSON values that return nothing instead of a fallback when a field is
 * missing or of the wrong kind, plus whole-document parsing with a located error and whole-file
 * reading; the preset tables combine these so that any malformed entry is rejected.
 */
#include "presets/JsonFields.h"

#include <QFile>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace presets::json {

std::optional<int> IntField(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // JSON numbers arrive as doubles, so 3.0 gives 3, while 3.5, infinity or 1e10 (beyond int) give
  // nothing.
  if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
      d > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(d);
}

std::optional<QString> TextField(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<bool> BoolField(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

std::optional<QJsonDocument> ParseDocument(const QByteArray& json, const QString& table, QString* error) {
  QJsonParseError parseError;
  QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error == QJsonParseError::NoError) return doc;
  if (error) {
    *error = QStringLiteral("%1: not valid JSON (%2 at offset %3)")
                 .arg(table, parseError.errorString())
                 .arg(parseError.offset);
  }
  return std::nullopt;
}

std::optional<QByteArray> ReadWhole(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // An empty file still yields an empty array, not nothing.
  return f.readAll();
}

}  // namespace presets::json
