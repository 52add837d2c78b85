#include "app/data/local/store/secret_vault.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include "app/data/config/app_encryption.h"
#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/kv_store/kv_store.h"
#include "platform/secrets/local_key.h"
#include "platform/reactive/spawn.h"

namespace {
// The fallback form in the store file: "enc3:" and the token sealed with the data folder's key.
// Earlier builds enciphered with a key the program carries: "enc2:" with a nonce of its own,
// "enc1:" with the fixed IV of the user record, or kept the token in the clear. Those are read
// once and written again in the current way.
const QString kSealed = QStringLiteral("enc3:");
const QString kNonceForm = QStringLiteral("enc2:");
const QString kFixedIvForm = QStringLiteral("enc1:");

QByteArray folderKey() {
  static QHash<QString, QByteArray> keys;  // by key file: tests and reopened stores change folders
  const QString file = SecretVault::keyFile();
  auto it = keys.constFind(file);
  if (it != keys.constEnd()) return *it;
  QString error;
  QByteArray key = secrets::LocalKey::loadOrCreate(file, &error);
  if (key.isEmpty()) {
    logE(QStringLiteral("No key for the secrets kept on this computer: ") + error);
    return {};
  }
  keys.insert(file, key);
  return key;
}

struct Fallback {
  std::optional<QString> value;
  bool earlierForm = false;  // to be written again in the current form
};

Fallback readFallback(const QString& key) {
  QJsonValue v = kv::KvStore::shared().read(key);
  if (!v.isString()) return {};
  const QString text = v.toString();
  if (text.startsWith(kSealed)) return {SecretVault::unseal(text), false};
  try {
    if (text.startsWith(kNonceForm)) return {AppEncryption::decryptWithNonce(text.mid(kNonceForm.size())), true};
    if (text.startsWith(kFixedIvForm)) return {AppEncryption::decrypt(text.mid(kFixedIvForm.size())), true};
  } catch (...) {
    return {};
  }
  return {text, true};  // in the clear
}

void writeFallback(const QString& key, const QString& value) {
  const QString sealed = SecretVault::seal(value);
  if (sealed.isEmpty()) {
    // Never in the clear: without a key the token is kept for this run only.
    kv::KvStore::shared().remove(key);
    return;
  }
  kv::KvStore::shared().write(key, sealed);
}
}  // namespace

QString SecretVault::keyFile() { return QDir(AppSettings::dataDir()).filePath(QStringLiteral("varnel_store.key")); }

bool SecretVault::isSealed(const QString& stored) { return stored.startsWith(kSealed); }

QString SecretVault::seal(const QString& plain) {
  const QByteArray key = folderKey();
  if (key.isEmpty()) return {};
  return kSealed + QString::fromLatin1(crypto::aes256GcmSeal(key, plain.toUtf8()).toHex());
}

std::optional<QString> SecretVault::unseal(const QString& stored) {
  if (!isSealed(stored)) return stored;
  const QByteArray key = folderKey();
  if (key.isEmpty()) return std::nullopt;
  const QString hex = stored.mid(kSealed.size());
  static const QRegularExpression hexOnly(QStringLiteral("^(?:[0-9a-f]{2})*$"));
  if (!hexOnly.match(hex).hasMatch()) return std::nullopt;
  auto plain = crypto::aes256GcmOpen(key, QByteArray::fromHex(hex.toLatin1()));
  if (!plain) return std::nullopt;
  return QString::fromUtf8(*plain);
}

SecretVault& SecretVault::instance() {
  static SecretVault vault;
  return vault;
}

const QStringList& SecretVault::secretKeys() {
  static const QStringList keys{QStringLiteral("auth_token"), QStringLiteral("refreshToken"),
                                QStringLiteral("refresh_token")};
  return keys;
}

void SecretVault::setBackend(std::shared_ptr<secrets::SecretStore> backend) {
  backend_ = std::move(backend);
  cache_.clear();
  loadState_ = LoadState::none;
}

QCoro::Task<> SecretVault::ensureLoaded() {
  if (loadState_ == LoadState::loaded) co_return;
  if (loadState_ == LoadState::loading) {
    // Another start-up step is loading: wait for it.
    co_await qCoro(&loadedRelay_, &SecretVaultRelay::loaded);
    co_return;
  }
  loadState_ = LoadState::loading;
  std::exception_ptr failure;
  try {
    co_await load();
  } catch (...) {
    failure = std::current_exception();
  }
  // Waiters are woken also after a failure; the store file's fallback still serves reads.
  loadState_ = LoadState::loaded;
  emit loadedRelay_.loaded();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> SecretVault::load() {
  if (!backend_) {
    QString mode = AppSettings::secretStore();
    if (mode == "memory")
      backend_ = std::make_shared<secrets::MemorySecretStore>();
    else if (mode != "file" && secrets::KeychainSecretStore::reachable())
      backend_ = std::make_shared<secrets::KeychainSecretStore>(QStringLiteral("varnel_desktop"));
  }
  cache_.clear();
  for (const QString& key : secretKeys()) {
    std::optional<QString> value;
    // A token in the store file was put there after the credential store last took one (a write
    // it failed), or by an earlier build: it is the newer one, and moves to the credential store
    // when that takes it now.
    Fallback fallback = readFallback(key);
    if (fallback.value) {
      value = fallback.value;
      if (backend_ && co_await backend_->write(key, *value))
        kv::KvStore::shared().remove(fallbackKey(key));
      else if (fallback.earlierForm)
        writeFallback(key, *value);
    } else if (backend_) {
      secrets::ReadResult r = co_await backend_->read(key);
      value = r.value;
    }
    cache_.insert(key, value);
  }
}

std::optional<QString> SecretVault::read(const QString& key) const {
  auto it = cache_.constFind(key);
  if (it != cache_.constEnd()) return *it;
  return readFallback(key).value;
}

void SecretVault::write(const QString& key, const QString& value) {
  cache_.insert(key, value);
  enqueue({key, value});
}

void SecretVault::remove(const QString& key) {
  cache_.insert(key, std::nullopt);
  enqueue({key, std::nullopt});
}

// One change at a time: a sign-out right after a renewal must not reach the credential store
// before the renewal does.
void SecretVault::enqueue(Change change) {
  ++pending_;
  queue_.push_back(std::move(change));
  if (!draining_) reactive::spawn(drain(), "SecretVault::drain");
}

QCoro::Task<> SecretVault::drain() {
  draining_ = true;
  while (!queue_.empty()) {
    Change next = std::move(queue_.front());
    queue_.pop_front();
    try {
      co_await persist(std::move(next));
    } catch (...) {
      logE(QStringLiteral("A secret could not be stored"));
    }
    --pending_;
  }
  draining_ = false;
}

QCoro::Task<> SecretVault::persist(Change change) {
  bool stored = false;
  if (backend_) {
    stored = change.value ? co_await backend_->write(change.key, *change.value) : co_await backend_->remove(change.key);
  }
  if (change.value && !stored)
    writeFallback(change.key, *change.value);
  else
    kv::KvStore::shared().remove(fallbackKey(change.key));
}

QCoro::Task<> SecretVault::flush() {
  while (pending_ > 0) {
    QTimer t;
    t.setSingleShot(true);
    t.start(5);
    co_await t;
  }
}
