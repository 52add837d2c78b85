// The signed-in user as the session holds it and the store keeps it.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

struct UserEntity {
  std::optional<QString> uid;
  std::optional<QString> userId;
  std::optional<QString> email;
  std::optional<QJsonValue> phoneNumber;  // any JSON value, kept unchanged
  std::optional<bool> loggedIn;
  std::optional<bool> isNewUser;

  // Throws std::invalid_argument (a type error) when a key holds a value of another type.
  static UserEntity fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // The JSON text of toJson, keys in the order user_id, uid, email, phone_number, logged_in, is_new_user.
  QString asString() const;
  UserEntity copyWith(std::optional<QString> newUserId = std::nullopt) const;
  bool operator==(const UserEntity&) const = default;
};
