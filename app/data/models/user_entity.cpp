/*
 * Reads the user record from JSON and writes it back in two forms, a QJsonObject and a text with a
 * fixed key order. Reading treats an absent key and a null alike as none, and a value of the wrong
 * type throws before a record is returned. Writing keeps all the keys and puts null where a field
 * has no value.
 */
#include "app/data/models/user_entity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace {
std::optional<QString> text(const QJsonObject& o, const char* key) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) throw std::invalid_argument(std::string("type error: '") + key + "' is not a String");
  return v.toString();
}
std::optional<bool> flag(const QJsonObject& o, const char* key) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isBool()) throw std::invalid_argument(std::string("type error: '") + key + "' is not a bool");
  return v.toBool();
}
QString jsonText(const std::optional<QString>& v) {
  // A QJsonDocument holds only an object or an array, so the text is wrapped in an array to get it
  // quoted and escaped, and the two brackets are cut off again: ["a"] becomes "a" with its quotes.
  return v ? QString::fromUtf8(QJsonDocument(QJsonArray{*v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)
           : QStringLiteral("null");
}
QString jsonValueText(const std::optional<QJsonValue>& v) {
  if (!v || v->isNull() || v->isUndefined()) return QStringLiteral("null");
  return QString::fromUtf8(QJsonDocument(QJsonArray{*v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
QString flagText(const std::optional<bool>& v) {
  return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}
}  // namespace

UserEntity UserEntity::fromJson(const QJsonObject& json) {
  UserEntity u;
  u.uid = text(json, "uid");
  u.userId = text(json, "user_id");
  u.email = text(json, "email");
  // No type is demanded here, so a phone number sent as a number and one sent as a text are both
  // kept as they came.
  if (json.contains("phone_number") && !json.value("phone_number").isNull()) u.phoneNumber = json.value("phone_number");
  u.loggedIn = flag(json, "logged_in");
  u.isNewUser = flag(json, "is_new_user");
  return u;
}

QJsonObject UserEntity::toJson() const {
  QJsonObject o;
  o.insert("user_id", userId ? QJsonValue(*userId) : QJsonValue());
  o.insert("uid", uid ? QJsonValue(*uid) : QJsonValue());
  o.insert("email", email ? QJsonValue(*email) : QJsonValue());
  o.insert("phone_number", phoneNumber ? *phoneNumber : QJsonValue());
  o.insert("logged_in", loggedIn ? QJsonValue(*loggedIn) : QJsonValue());
  o.insert("is_new_user", isNewUser ? QJsonValue(*isNewUser) : QJsonValue());
  return o;
}

// The six texts go into a single arg call, which fills the places in one pass. With chained calls,
// a "%2" inside a user id would be taken for a place and replaced.
QString UserEntity::asString() const {
  // QJsonObject sorts its keys; the stored text keeps the record's own order.
  return QStringLiteral(
             "{\"user_id\":%1,\"uid\":%2,\"email\":%3,\"phone_number\":%4,\"logged_in\":%5,\"is_new_user\":%6}")
      .arg(jsonText(userId), jsonText(uid), jsonText(email), jsonValueText(phoneNumber), flagText(loggedIn),
           flagText(isNewUser));
}

UserEntity UserEntity::copyWith(std::optional<QString> newUserId) const {
  UserEntity u = *this;
  // No argument means "keep the id", so this call cannot clear it.
  if (newUserId) u.userId = newUserId;
  return u;
}
