/*
 * Gives the app its persisted cells and, on top of them, the signed-in user and the theme mode
 * held in memory. At start, loadUser and getThemeModeFromStore copy stored values into
 * process-wide statics, which the accessors then hand out by reference. onLogout clears the
 * session in both places, and setThemeMode updates memory, the theme service and the store. The
 * user is stored as encrypted JSON, which UserEntity converts field by field.
 */
#include "fenmark/app/data/local/local_store.h"

#include <QJsonDocument>
#include <stdexcept>

#include "app/data/config/app_encryption.h"
#include "app/data/config/theme_service.h"
#include "platform/reactive/deps.h"

namespace fenmark {

::_StoreObject<QString>& LocalStore::user() {
  // One cell per process, created on first use, so all callers share it; the cells below work the
  // same way. The string is the key the value is stored under, so changing it would orphan values
  // already saved.
  static ::_StoreObject<QString> cell(QStringLiteral("user_data"));
  return cell;
}
::_StoreObject<QString>& LocalStore::authToken() {
  static ::_StoreObject<QString> cell(QStringLiteral("auth_token"));
  return cell;
}
::_StoreObject<QString>& LocalStore::ipAddress() {
  static ::_StoreObject<QString> cell(QStringLiteral("ip_address"));
  return cell;
}
::_StoreObject<int>& LocalStore::themeMode() {
  static ::_StoreObject<int> cell(QStringLiteral("theme_mode"));
  return cell;
}
::_StoreObject<QString>& LocalStore::refreshToken() {
  static ::_StoreObject<QString> cell(QStringLiteral("refresh_token"));
  return cell;
}
::_StoreObject<QString>& LocalStore::currentLocale() {
  static ::_StoreObject<QString> cell(QStringLiteral("current_locale"));
  return cell;
}

// A missing and an empty stored locale both give "en_US".
QString currentLocale() {
  const std::optional<QString> stored = LocalStore::currentLocale()();
  return stored && !stored->isEmpty() ? *stored : QStringLiteral("en_US");
}

namespace {
// Reads one optional field: absent or null gives nullopt, a value of the wrong type throws. For
// "email", {} gives nothing, while {"email": 5} throws "type error: 'email'".
template <typename T>
std::optional<T> typed(const QJsonObject& o, const char* key, bool (QJsonValue::*is)() const,
                       T (*get)(const QJsonValue&)) {
  QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!(v.*is)()) throw std::invalid_argument(std::string("type error: '") + key + "'");
  return get(v);
}
QString asText(const QJsonValue& v) { return v.toString(); }
bool asBool(const QJsonValue& v) { return v.toBool(); }
int asInt(const QJsonValue& v) { return v.toInt(); }
QJsonValue opt(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
}  // namespace

UserEntity UserEntity::fromJson(const QJsonObject& o) {
  UserEntity u;
  u.userId = typed<QString>(o, "user_id", &QJsonValue::isString, asText);
  u.email = typed<QString>(o, "email", &QJsonValue::isString, asText);
  // Kept as the raw JSON value without a type check, so a number and a string are both accepted.
  if (o.contains("phone_number") && !o.value("phone_number").isNull()) u.phoneNumber = o.value("phone_number");
  u.loggedIn = typed<bool>(o, "logged_in", &QJsonValue::isBool, asBool);
  u.uid = typed<QString>(o, "uid", &QJsonValue::isString, asText);
  u.accessToken = typed<QString>(o, "access_token", &QJsonValue::isString, asText);
  u.refreshToken = typed<QString>(o, "refresh_token", &QJsonValue::isString, asText);
  // JSON numbers are doubles, and toInt gives 0 for one that is not whole: 3600 stays 3600, 3600.5
  // becomes 0, and the string "3600" throws.
  u.expiresIn = typed<int>(o, "expires_in", &QJsonValue::isDouble, asInt);
  return u;
}

// Writes every key, with null for an empty field, which fromJson reads back as empty.
QJsonObject UserEntity::toJson() const {
  QJsonObject o;
  o.insert("user_id", opt(userId));
  o.insert("email", opt(email));
  o.insert("phone_number", phoneNumber ? *phoneNumber : QJsonValue());
  o.insert("logged_in", loggedIn ? QJsonValue(*loggedIn) : QJsonValue());
  o.insert("uid", opt(uid));
  o.insert("access_token", opt(accessToken));
  o.insert("refresh_token", opt(refreshToken));
  o.insert("expires_in", expiresIn ? QJsonValue(*expiresIn) : QJsonValue());
  return o;
}

// The leading :: reaches the global class; without it the call would find this same function and
// recurse without end.
QString AppEncryption::decrypt(const QString& hex) { return ::AppEncryption::decrypt(hex); }

std::optional<UserEntity>& UserProvider::user() {
  static std::optional<UserEntity> u;
  return u;
}
std::optional<QString>& UserProvider::authToken() {
  static std::optional<QString> t;
  return t;
}
std::optional<QString>& UserProvider::refreshToken() {
  static std::optional<QString> t;
  return t;
}

// With nothing stored, memory stays as it was. The user is parsed before any assignment, so a
// throw here also leaves the previous session in place. The two tokens come from their own cells,
// not from the user's JSON.
void UserProvider::loadUser() {
  std::optional<QString> stored = LocalStore::user().reload();
  if (!stored || stored->isEmpty()) return;
  QJsonDocument doc = QJsonDocument::fromJson(AppEncryption::decrypt(*stored).toUtf8());
  if (!doc.isObject()) throw std::invalid_argument("the stored user is not a JSON object");
  user() = UserEntity::fromJson(doc.object());
  authToken() = LocalStore::authToken().reload();
  refreshToken() = LocalStore::refreshToken().reload();
}

// Memory and store are both cleared; otherwise the next loadUser would bring the session back. The
// theme, locale and IP address cells are kept.
void UserProvider::onLogout() {
  user().reset();
  authToken().reset();
  refreshToken().reset();
  LocalStore::user().erase();
  LocalStore::authToken().erase();
  LocalStore::refreshToken().erase();
}

namespace {
ThemeMode& currentMode() {
  static ThemeMode m = ThemeMode::system;
  return m;
}
}  // namespace

ThemeMode ThemeProvider::current() { return currentMode(); }

QCoro::Task<> ThemeProvider::getThemeModeFromStore() {
  const std::optional<int> raw = LocalStore::themeMode().reload();
  const int stored = raw.value_or(0);
  // 0 or no value means system, 1 light and any other number dark, so a stored 7 gives dark and is
  // written back as dark's own number.
  const ThemeMode mode = stored == 0 ? ThemeMode::system : stored == 1 ? ThemeMode::light : ThemeMode::dark;
  // A store that names no mode is left as it is (a first start writes nothing for it).
  if (raw)
    co_await setThemeMode(mode);
  else
    _follow(mode);
}

void ThemeProvider::_follow(ThemeMode mode) {
  currentMode() = mode;
  // The whole application follows: the host's theme service applies the mode when it is there.
  if (auto* service = reactive::Deps::tryFind<ThemeService>()) {
    AppThemeMode m = mode == ThemeMode::light  ? AppThemeMode::light
                     : mode == ThemeMode::dark ? AppThemeMode::dark
                                               : AppThemeMode::system;
    // Skipped when the service already has this mode, so repeating a mode does not set it again.
    if (service->themeMode.value() != m) service->setThemeMode(m);
  }
}

QCoro::Task<> ThemeProvider::setThemeMode(ThemeMode mode) {
  _follow(mode);
  // The number written is the enum's own value, so ThemeMode must keep system at 0 and light at 1
  // to match what getThemeModeFromStore reads.
  LocalStore::themeMode()(int(mode));
  // Makes the function a coroutine, as its Task return type needs; nothing above it suspends.
  co_return;
}

}  // namespace fenmark
