#include "app/data/local/store/secret_vault.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>

#include "app/data/config/app_encryption.h"
#include "app/data/config/app_settings.h"
#include "platform/kv_store/kv_store.h"
#include "platform/reactive/spawn.h"

namespace {
// The fallback form in the store file: a prefix, then the token enciphered as hex text. "enc2:"
// carries a nonce of its own in front of the ciphertext; "enc1:" (earlier builds) used the fixed
// IV of the user record, and is still read.
const QString kPrefix = QStringLiteral("enc2:");
const QString kFixedIvPrefix = QStringLiteral("enc1:");

std::optional<QString> readFallback(const QString& key) {
  QJsonValue v = kv::KvStore::shared().read(key);
  if (!v.isString()) return std::nullopt;
  QString text = v.toString();
  try {
    if (text.startsWith(kPrefix)) return AppEncryption::decryptWithNonce(text.mid(kPrefix.size()));
    if (text.startsWith(kFixedIvPrefix)) return AppEncryption::decrypt(text.mid(kFixedIvPrefix.size()));
  } catch (...) {
    return std::nullopt;
  }
  return text;  // written in the clear by an earlier build
}

void writeFallback(const QString& key, const QString& value) {
  kv::KvStore::shared().write(key, kPrefix + AppEncryption::encryptWithNonce(value));
}

// A token an earlier build left in the older form is written again in the current one.
void upgradeFallback(const QString& key, const QString& value) {
  if (!kv::KvStore::shared().read(key).toString().startsWith(kPrefix)) writeFallback(key, value);
}
}  // namespace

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
    bool answered = false;
    if (backend_) {
      secrets::ReadResult r = co_await backend_->read(key);
      answered = r.ok && r.value.has_value();
      value = r.value;
    }
    // A store that failed or has no entry: the fallback may hold it.
    if (!answered) {
      value = readFallback(key);
      if (value) upgradeFallback(key, *value);
    }
    cache_.insert(key, value);
  }
}

std::optional<QString> SecretVault::read(const QString& key) const {
  auto it = cache_.constFind(key);
  if (it != cache_.constEnd()) return *it;
  return readFallback(key);
}

void SecretVault::write(const QString& key, const QString& value) {
  cache_.insert(key, value);
  reactive::spawn(persist(key, value), "SecretVault::write");
}

void SecretVault::remove(const QString& key) {
  cache_.insert(key, std::nullopt);
  reactive::spawn(persist(key, std::nullopt), "SecretVault::remove");
}

QCoro::Task<> SecretVault::persist(QString key, std::optional<QString> value) {
  ++pending_;
  bool stored = false;
  if (backend_) {
    stored = value ? co_await backend_->write(key, *value) : co_await backend_->remove(key);
  }
  if (value) {
    if (stored)
      kv::KvStore::shared().remove(fallbackKey(key));
    else
      writeFallback(key, *value);
  } else {
    kv::KvStore::shared().remove(fallbackKey(key));
  }
  --pending_;
}

QCoro::Task<> SecretVault::flush() {
  while (pending_ > 0) {
    QTimer t;
    t.setSingleShot(true);
    t.start(5);
    co_await t;
  }
}
