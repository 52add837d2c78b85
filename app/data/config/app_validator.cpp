#include "app/data/config/app_validator.h"

#include <QRegularExpression>

namespace {

// A local part of dot-joined runs (no brackets, backslash, dot, comma, semicolon, colon, white
// space, "@" or double quote inside a run) or any quoted text on one line; then "@" and an IPv4
// address in square brackets or dot-separated labels ending in at least two ASCII letters.
const QRegularExpression& emailPattern() {
  static const QRegularExpression re(
      QRegularExpression::anchoredPattern(QStringLiteral(
          R"((([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|("[^\n\r\x{2028}\x{2029}]+"))@)"
          R"(((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,})))")),
      // Unicode white space counts as white space, as the form's own engine has it.
      QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

}  // namespace

bool AppValidator::isEmailAddress(const QString& text) { return emailPattern().match(text).hasMatch(); }

std::optional<QString> AppValidator::email(const std::optional<QString>& value) {
  if (!value || value->trimmed().isEmpty()) return QStringLiteral("Please enter an email address");
  if (!isEmailAddress(*value)) return QStringLiteral("Please enter a valid email address");
  return std::nullopt;
}

std::optional<QString> AppValidator::password(const std::optional<QString>& value) {
  if (!value || value->isEmpty()) return QStringLiteral("Please enter a password");
  if (value->size() < 8) return QStringLiteral("Password must be at least 8 characters long");
  return std::nullopt;
}

std::optional<QString> AppValidator::loginPassword(const std::optional<QString>& value) {
  if (!value || value->isEmpty()) return QStringLiteral("Please enter a password");
  return std::nullopt;
}
