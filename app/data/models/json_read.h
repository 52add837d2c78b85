// Strict reading of the server's records: a missing or mistyped required value, or a mistyped
// optional one, fails the whole record with a JsonFormatError that names the key.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace json_read {

[[noreturn]] inline void fail(const char* record, const char* key, const char* what) {
  throw JsonFormatError(std::string(record) + ": \"" + key + "\" " + what);
}

// JSON null counts as absent.
inline bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

inline QString requireString(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (absent(v)) fail(record, key, "is missing");
  if (!v.isString()) fail(record, key, "is not a text");
  return v.toString();
}

inline std::optional<QString> optionalString(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (absent(v)) return std::nullopt;
  if (!v.isString()) fail(record, key, "is not a text");
  return v.toString();
}

// A whole number (12 or 12.0); 12.5 is no integer.
inline std::optional<qint64> optionalInteger(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (absent(v)) return std::nullopt;
  if (!v.isDouble()) fail(record, key, "is not an integer");
  constexpr qint64 kNone = std::numeric_limits<qint64>::min();
  const qint64 i = v.toInteger(kNone);
  if (i == kNone && v.toDouble() != double(kNone)) fail(record, key, "is not an integer");
  return i;
}

inline qint64 requireInteger(const QJsonObject& o, const char* record, const char* key) {
  const auto v = optionalInteger(o, record, key);
  if (!v) fail(record, key, "is missing");
  return *v;
}

inline std::optional<double> optionalNumber(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (absent(v)) return std::nullopt;
  if (!v.isDouble()) fail(record, key, "is not a number");
  return v.toDouble();
}

inline std::optional<bool> optionalBool(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (absent(v)) return std::nullopt;
  if (!v.isBool()) fail(record, key, "is not a boolean");
  return v.toBool();
}

// An ISO 8601 date-time: a date alone, or a date and a time after "T" or a blank, with optional
// seconds, fraction and zone ("Z" or an offset); without a zone it is local time. Nothing for
// text of another form.
std::optional<QDateTime> parseDateTime(const QString& text);

// A text read by `parseDateTime`; one that does not parse fails the record.
std::optional<QDateTime> optionalDateTime(const QJsonObject& o, const char* record, const char* key);

// Values written back: absent optionals become null.
template <typename T>
QJsonValue orNull(const std::optional<T>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// A list of records, each read by `T::fromJson`; an item that is not an object fails the list.
template <typename T>
QList<T> listOf(const QJsonArray& json, const char* record) {
  QList<T> out;
  out.reserve(json.size());
  for (const QJsonValue& item : json) {
    if (!item.isObject()) throw JsonFormatError(std::string(record) + ": list item is not an object");
    out << T::fromJson(item.toObject());
  }
  return out;
}

}  // namespace json_read
