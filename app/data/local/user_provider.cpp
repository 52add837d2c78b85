/*
 * Holds the signed-in session and some application-wide values in memory, backed by the local
 * store's cells. Signing in and restoring at start-up fill the session first and raise the
 * logged-in flag last; signing out clears it in the same order. The version check at the end
 * compares the running build with the configured one and asks for an update when it is behind.
 */
#include "app/data/local/user_provider.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <stdexcept>

#include "app/data/config/app_encryption.h"
#include "app/data/config/app_logger.h"
#include "app/data/local/store/local_store.h"
#include "app/routes/app_routes.h"
#include "app/utils/session_events.h"
#include "app/utils/string_ext.h"
#include "build_settings.h"

#include <QCoreApplication>

namespace {
struct Session {
  // Empty until a login, a logout or a restore has decided it, which is different from false.
  std::optional<bool> loggedIn;
  std::optional<UserEntity> user;
  std::optional<QString> refreshToken;
};
Session& session() {
  static Session s;
  return s;
}
// Keeps the plain flag and the observable one in step; the observable starts as false and cannot
// tell "not decided yet".
void setLoggedIn(bool v) {
  session().loggedIn = v;
  UserProvider::loggedInRx().set(v);
}
}  // namespace

bool UserProvider::isLoggedIn() {
  // Asking before loadUser, onLogin or onLogout has run is a programming error, so it throws
  // instead of answering false.
  if (!session().loggedIn) throw std::logic_error("Field '_isLoggedIn' has not been initialized.");
  return *session().loggedIn;
}

const std::optional<UserEntity>& UserProvider::user() { return session().user; }
const std::optional<QString>& UserProvider::refreshToken() { return session().refreshToken; }

reactive::Rx<bool>& UserProvider::loggedInRx() {
  static reactive::Rx<bool> rx(false);
  return rx;
}

void UserProvider::onLogin(const UserEntity& user, const AuthToken& authToken, const RefreshToken& refreshToken) {
  session().user = user;
  session().refreshToken = refreshToken.value;
  LocalStore::user()(AppEncryption::encrypt(user.asString()));
  LocalStore::authToken()(authToken.value);
  LocalStore::refreshToken()(refreshToken.value);
  // The user and both tokens are in place by now, so whatever reacts to the session start or the
  // flag finds them.
  SessionEvents::sessionStarted();
  setLoggedIn(true);
}

void UserProvider::onLogout() {
  session().user.reset();
  session().refreshToken.reset();
  LocalStore::user().erase();
  LocalStore::authToken().erase();
  // The refresh token is a secret too: it goes with the session instead of staying behind.
  LocalStore::refreshToken().erase();
  setLoggedIn(false);
}

// Restores the session from the stored record. A missing, empty or unreadable record ends as
// logged out, and the stored data is left as it is.
void UserProvider::loadUser() {
  std::optional<QString> stored = LocalStore::user()();
  if (!stored || stored->isEmpty()) {
    session().user.reset();
    setLoggedIn(false);
    return;
  }
  try {
    QString json = AppEncryption::decrypt(*stored);
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    // Thrown into the handler below, so a bad record takes the same path as a failed decryption.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
      throw std::invalid_argument("the stored user is not a JSON object");
    session().user = UserEntity::fromJson(doc.object());
  } catch (const std::exception& e) {
    logE(QStringLiteral("Stored user could not be restored: ") + QString::fromUtf8(e.what()));
    session().user.reset();
    setLoggedIn(false);
    return;
  }
  // The result is dropped on purpose: the call fills the token cell's cache if it is still empty.
  LocalStore::authToken()();
  session().refreshToken = LocalStore::refreshToken()();
  setLoggedIn(true);
}

void UserProvider::setUserData(const std::optional<UserEntity>& user) {
  // No user means no change; clearing the session is left to onLogout.
  if (!user) return;
  session().user = user;
  LocalStore::user()(AppEncryption::encrypt(user->asString()));
}

void UserProvider::setAuthToken(const std::optional<QString>& token) {
  if (!token) return;
  LocalStore::authToken()(*token);
}

QString UserProvider::getRoute() { return isLoggedIn() ? AppRoutes::responsiveNavBar : AppRoutes::chat; }

void UserProvider::resetForTests() {
  // Also empties the logged-in flag, so isLoggedIn throws again until the state is decided anew.
  session() = {};
  loggedInRx().set(false);
}

namespace {
struct General {
  std::optional<QString> ip;
  std::optional<QString> encryptedIp;
};
General& general() {
  static General g;
  return g;
}
}  // namespace

QString GeneralProvider::ipAddress() {
  // Read from the store once and then kept; with nothing stored it is an empty text, which is kept
  // as well.
  if (!general().ip) general().ip = LocalStore::ipAddress()().value_or(QString());
  return *general().ip;
}

QString GeneralProvider::encryptedIpAddress() {
  if (!general().encryptedIp) general().encryptedIp = StringExt::encrypted(ipAddress());
  return *general().encryptedIp;
}

reactive::Rx<QString>& GeneralProvider::appVersion() {
  static reactive::Rx<QString> rx{QString()};
  return rx;
}
reactive::Rx<QString>& GeneralProvider::packageName() {
  static reactive::Rx<QString> rx{QString()};
  return rx;
}
reactive::Rx<int>& GeneralProvider::configVersion() {
  static reactive::Rx<int> rx(0);
  return rx;
}

void GeneralProvider::resetForTests() { general() = {}; }

namespace {
std::function<void()>& forceUpdateOpener() {
  static std::function<void()> opener;
  return opener;
}
}  // namespace

// An empty function takes the opener away again, and a needed update is then only logged.
void setForceUpdateOpener(std::function<void()> opener) { forceUpdateOpener() = std::move(opener); }

QCoro::Task<> getAppVersion() {
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = QString::fromLatin1(build_settings::kVersion);
  QString package = QCoreApplication::organizationDomain().isEmpty() ? QStringLiteral("varnel_desktop")
                                                                     : QCoreApplication::organizationDomain();
  // Published before the number is checked, so both values are set even when the check throws.
  GeneralProvider::appVersion().set(version);
  GeneralProvider::packageName().set(package);
  logD(QStringLiteral("APPLICATION VERSION:- ") + version);
  bool ok = false;
  // The build number is whatever follows the first four characters: "1.0.27" gives 27. A text
  // shorter than five characters leaves ok false and throws below.
  int number = version.size() >= 5 ? version.mid(4).toInt(&ok) : 0;
  // The pattern is stricter than toInt, which also accepts white space around the digits.
  if (!ok || !version.mid(4).contains(QRegularExpression(QStringLiteral("^[+-]?\\d+$"))))
    throw std::invalid_argument(("FormatException: " + version.mid(4)).toStdString());
  // An equal number needs no update. The configured version starts at 0, so it must be set before
  // this call for the comparison to count.
  if (number < GeneralProvider::configVersion().value()) {
    if (forceUpdateOpener())
      forceUpdateOpener()();
    else
      logW(QStringLiteral("An update is required"));
  }
  co_return;
}
