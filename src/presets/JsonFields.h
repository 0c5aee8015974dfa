#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// Strict readers for the preset tables: a field of the wrong kind is an error, never a default.
namespace presets::json {

// The integer held by a field; nothing when it is missing, not a number or not whole.
std::optional<int> IntField(const QJsonObject& o, const QString& key);
// The text held by a field; nothing when it is missing or not a string.
std::optional<QString> TextField(const QJsonObject& o, const QString& key);
// The Boolean held by a field; nothing when it is missing or not true/false.
std::optional<bool> BoolField(const QJsonObject& o, const QString& key);

// The document `json` holds; nothing when it is not valid JSON, and then `*error` (when given)
// names the table and says where the parser stopped and why.
std::optional<QJsonDocument> ParseDocument(const QByteArray& json, const QString& table, QString* error);

// Reads a resource or file whole; nothing when it cannot be opened.
std::optional<QByteArray> ReadWhole(const QString& path);

}  // namespace presets::json
