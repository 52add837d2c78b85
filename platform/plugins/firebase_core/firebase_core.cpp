/*
 * Validates the options of the authentication app and keeps the first accepted set in a
 * process-wide slot. app() hands out a copy of it, or nothing before initializeApp() has succeeded
 * or after reset().
 */
#include "platform/plugins/firebase_core/firebase_core.h"

#include <QRegularExpression>
#include <stdexcept>

namespace plugins {
namespace {
std::optional<FirebaseOptions>& slot() {
  static std::optional<FirebaseOptions> app;
  return app;
}
void require(const QString& value, const char* name) {
  if (value.trimmed().isEmpty())
    throw std::invalid_argument(std::string("FirebaseOptions.") + name + " must not be empty");
}
}  // namespace

QCoro::Task<> FirebaseCore::initializeApp(FirebaseOptions options) {
  require(options.apiKey, "apiKey");
  require(options.appId, "appId");
  require(options.messagingSenderId, "messagingSenderId");
  require(options.projectId, "projectId");
  // Four fields parted by colons, as in "1:1234:web:0af3"; the last takes lower-case hexadecimal
  // digits only.
  static const QRegularExpression appIdShape(QStringLiteral("^\\d+:\\d+:[a-z]+:[0-9a-f]+$"));
  if (!appIdShape.match(options.appId).hasMatch())
    throw std::invalid_argument("FirebaseOptions.appId is not a valid application id");
  if (!options.appId.section(':', 1, 1).startsWith(options.messagingSenderId))
    throw std::invalid_argument("FirebaseOptions.appId does not belong to messagingSenderId");
  // The checks come first, so a repeated call with malformed options still throws, while a valid
  // one leaves the stored options unchanged.
  if (slot()) co_return;  // the default app exists already
  slot() = std::move(options);
  co_return;
}

std::optional<FirebaseOptions> FirebaseCore::app() { return slot(); }
void FirebaseCore::reset() { slot().reset(); }

}  // namespace plugins
