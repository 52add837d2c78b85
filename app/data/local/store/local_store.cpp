#include "app/data/local/store/local_store.h"

#include <QDir>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/secret_vault.h"
#include "app/utils/common_toast.h"
#include "platform/kv_store/kv_store.h"

namespace {
// A run of failed saves is told once; the next success ends the run.
void reportSaveFailure(const QString& reason) {
  logE(QStringLiteral("Store file could not be saved: ") + reason);
  MyToast::myShowToast(QStringLiteral("Your changes could not be saved on this computer"), 2);
}

// The user record is kept sealed with the data folder's key as well. Callers see the shared form
// both the host and the design module decipher; sealing is only how it rests in the file.
bool sealedAtRest(const QString& key) { return key == QLatin1String("user_data"); }

void writeSealed(const QString& key, const QString& text) {
  const QString sealed = SecretVault::seal(text);
  kv::KvStore::shared().write(key, sealed.isEmpty() ? QJsonValue(text) : QJsonValue(sealed));
}
}  // namespace

QString _Store::filePath() { return QDir(AppSettings::dataDir()).filePath(QStringLiteral("varnel_store.json")); }

QCoro::Task<QString> _Store::init() {
  auto& store = kv::KvStore::shared();
  const bool reopened = !(store.isOpen() && store.path() == filePath());
  store.open(filePath());
  if (reopened) {
    SecretVault::instance().invalidate();
    store.setSaveFailedHandler(reportSaveFailure);
  }
  // The host and the design module both open the store at start-up; the secrets load once.
  co_await SecretVault::instance().ensureLoaded();
  // A user record an earlier build left unsealed is sealed now.
  const QJsonValue user = store.read(QStringLiteral("user_data"));
  if (user.isString() && !user.toString().isEmpty() && !SecretVault::isSealed(user.toString()))
    writeSealed(QStringLiteral("user_data"), user.toString());
  // Whoever opened the file first, every caller learns what was wrong with it.
  co_return store.openError();
}

void _Store::tellUserAboutReset() {
  MyToast::myShowToast(QStringLiteral("Your saved session could not be read and was reset"), 2);
}

QJsonValue _Store::read(const QString& key) {
  if (SecretVault::isSecretKey(key)) {
    auto v = SecretVault::instance().read(key);
    return v ? QJsonValue(*v) : QJsonValue();
  }
  const QJsonValue v = kv::KvStore::shared().read(key);
  if (sealedAtRest(key) && v.isString()) {
    auto text = SecretVault::unseal(v.toString());
    return text ? QJsonValue(*text) : QJsonValue();
  }
  return v;
}

void _Store::write(const QString& key, const QJsonValue& value) {
  if (SecretVault::isSecretKey(key))
    SecretVault::instance().write(key, value.toString());
  else if (sealedAtRest(key) && value.isString())
    writeSealed(key, value.toString());
  else
    kv::KvStore::shared().write(key, value);
}

void _Store::remove(const QString& key) {
  if (SecretVault::isSecretKey(key))
    SecretVault::instance().remove(key);
  else
    kv::KvStore::shared().remove(key);
}

template <typename T>
std::optional<T> _StoreObject<T>::load() const {
  return StoreValueTraits<T>::fromJson(_Store::read(key_));
}
template <typename T>
void _StoreObject<T>::save(const T& v) const {
  _Store::write(key_, StoreValueTraits<T>::toJson(v));
}
template <typename T>
void _StoreObject<T>::drop() const {
  _Store::remove(key_);
}
template class _StoreObject<QString>;
template class _StoreObject<int>;

_StoreObject<QString>& LocalStore::authToken() {
  static _StoreObject<QString> cell(QStringLiteral("auth_token"));
  return cell;
}
_StoreObject<QString>& LocalStore::refreshToken() {
  static _StoreObject<QString> cell(QStringLiteral("refreshToken"));
  return cell;
}
_StoreObject<QString>& LocalStore::ipAddress() {
  static _StoreObject<QString> cell(QStringLiteral("ipAddress"));
  return cell;
}
_StoreObject<QString>& LocalStore::user() {
  static _StoreObject<QString> cell(QStringLiteral("user_data"));
  return cell;
}
_StoreObject<int>& LocalStore::themeMode() {
  static _StoreObject<int> cell(QStringLiteral("theme_mode"));
  return cell;
}
_StoreObject<QString>& LocalStore::currentLocale() {
  static _StoreObject<QString> cell(QStringLiteral("current_locale"));
  return cell;
}

void LocalStore::reloadAll() {
  authToken().reload();
  refreshToken().reload();
  ipAddress().reload();
  user().reload();
  themeMode().reload();
  currentLocale().reload();
}
