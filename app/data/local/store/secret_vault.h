// Where the session's tokens live: the platform credential store, with the store file as a sealed
// fallback when no credential store can be reached. The fallback's key is this computer's own
// (made at the first run, readable by this user only), never one the program carries. Reads are
// served from a cache that `load` fills when the store opens; writes go out in the background,
// one after the other in the order they were made.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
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

  // Sealed form of a value kept on this computer ("enc3:" and hex text), with the key of the data
  // folder; empty when no key can be had there.
  static QString seal(const QString& plain);
  // The value behind a sealed form; nothing when it cannot be opened with this folder's key.
  // Text in no sealed form is handed back as it stands.
  static std::optional<QString> unseal(const QString& stored);
  static bool isSealed(const QString& stored);
  // The file that keeps the data folder's key.
  static QString keyFile();

 private:
  struct Change {
    QString key;
    std::optional<QString> value;
  };
  void enqueue(Change change);
  QCoro::Task<> drain();
  QCoro::Task<> persist(Change change);
  static QString fallbackKey(const QString& key) { return key; }
  enum class LoadState { none, loading, loaded };
  LoadState loadState_ = LoadState::none;
  SecretVaultRelay loadedRelay_;
  std::shared_ptr<secrets::SecretStore> backend_;
  QHash<QString, std::optional<QString>> cache_;
  std::deque<Change> queue_;
  bool draining_ = false;
  int pending_ = 0;
};
