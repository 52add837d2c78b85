// The validators of the account forms: each gives the message to show under the field, or
// nothing when the value is valid. An absent value is treated like an empty one.
#pragma once

#include <QString>
#include <optional>

class AppValidator {
 public:
  static std::optional<QString> email(const std::optional<QString>& value);
  // At least 8 characters (UTF-16 code units), as a new password must have.
  static std::optional<QString> password(const std::optional<QString>& value);
  // Only present: a sign-in checks the password against the account, not its form.
  static std::optional<QString> loginPassword(const std::optional<QString>& value);

  // Whether the whole of `text` is an e-mail address.
  static bool isEmailAddress(const QString& text);
};
