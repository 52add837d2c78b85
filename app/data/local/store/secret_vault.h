// Where the session's tokens live: the platform credential store, with the store file as an
// enciphered fallback when no credential store can be reached. Reads are served from a cache
// that `load` fills when the store opens; writes go out in the background.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/secrets/secret_store.h"

// Wakes the callers that wait for a load already running.
class SecretVaultRelay : public QObject {
  Q_OBJECT
 signals:
  void loaded();
};

class SecretVault {
 public:
  static SecretVault& instance();
  // The keys kept as secrets.
  static const QStringList& secretKeys();
  static bool isSecretKey(const QString& key) { return secretKeys().contains(key); }

  // Picks the backend by the "secret store" setting; tests may put their own in place.
  void setBackend(std::shared_ptr<secrets::SecretStore> backend);
  secrets::SecretStore* backend() const { return backend_.get(); }

  // Fills the cache for every secret key (awaited when the key-value store opens).
  QCoro::Task<> load();
  // Loads once per opened store: a second caller waits for the load already running, and later
  // callers return at once, so a load never drops what was written since.
  QCoro::Task<> ensureLoaded();
  // The next ensureLoaded reads the secrets again (the store file was reopened).
  void invalidate() { loadState_ = LoadState::none; }
  std::optional<QString> read(const QString& key) const;
  void write(const QString& key, const QString& value);
  void remove(const QString& key);
  // Completes when the writes started so far have ended (tests, shutdown).
  QCoro::Task<> flush();

 private:
  QCoro::Task<> persist(QString key, std::optional<QString> value);
  static QString fallbackKey(const QString& key) { return key; }
  enum class LoadState { none, loading, loaded };
  LoadState loadState_ = LoadState::none;
  SecretVaultRelay loadedRelay_;
  std::shared_ptr<secrets::SecretStore> backend_;
  QHash<QString, std::optional<QString>> cache_;
  int pending_ = 0;
};
