// Reading of the space records beyond the shared helpers: lists and nested objects, where an absent
// member or a JSON null gives the empty list or nothing, and any other type fails the record.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <optional>

#include "app/data/models/json_read.h"

namespace space_json {

inline QJsonArray arrayOrEmpty(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (json_read::absent(v)) return {};
  if (!v.isArray()) json_read::fail(record, key, "is not a list");
  return v.toArray();
}

// A list of records, each read by `T::fromJson`.
template <typename T>
QList<T> records(const QJsonObject& o, const char* record, const char* key) {
  return json_read::listOf<T>(arrayOrEmpty(o, record, key), record);
}

// A list of texts; an item of another type fails the record.
inline QStringList texts(const QJsonObject& o, const char* record, const char* key) {
  QStringList out;
  for (const QJsonValue& item : arrayOrEmpty(o, record, key)) {
    if (!item.isString()) json_read::fail(record, key, "holds an item that is not a text");
    out << item.toString();
  }
  return out;
}

// One nested record read by `T::fromJson`, or nothing.
template <typename T>
std::optional<T> record(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (json_read::absent(v)) return std::nullopt;
  if (!v.isObject()) json_read::fail(record, key, "is not an object");
  return T::fromJson(v.toObject());
}

// A member taken as it stands; absent stays undefined.
inline QJsonValue anyValue(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)); }

template <typename T>
QJsonArray toArray(const QList<T>& list) {
  QJsonArray out;
  for (const T& item : list) out.append(item.toJson());
  return out;
}

template <typename T>
QJsonValue objectOrNull(const std::optional<T>& v) {
  return v ? QJsonValue(v->toJson()) : QJsonValue(QJsonValue::Null);
}

// The reply must be a JSON object (a text reply, a list or a number fails the call).
inline QJsonObject replyObject(const QJsonValue& reply, const char* record) {
  if (!reply.isObject()) throw JsonFormatError(std::string(record) + ": the reply is not a JSON object");
  return reply.toObject();
}

}  // namespace space_json
