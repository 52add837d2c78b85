// Secrets (tokens) in the platform's credential store. Each operation reports whether the store
// could do it; a store that fails is not to be read as "no secret".
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

namespace secrets {

struct ReadResult {
  bool ok = false;               // the store answered
  std::optional<QString> value;  // absent: no entry
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual QCoro::Task<ReadResult> read(QString key) = 0;
  virtual QCoro::Task<bool> write(QString key, QString value) = 0;
  virtual QCoro::Task<bool> remove(QString key) = 0;
};

// Keeps secrets for the run only (tests, and runs with no credential store).
class MemorySecretStore : public SecretStore {
 public:
  QCoro::Task<ReadResult> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;
  QHash<QString, QString> entries;
  bool failing = false;  // answers every call with a failure (tests of the fallback)
};

// The system credential store through QtKeychain, under one service name.
class KeychainSecretStore : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service);
  QCoro::Task<ReadResult> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<bool> remove(QString key) override;
  // Whether a credential store can be reached at all (a session bus is there).
  static bool reachable();

 private:
  QString service_;
};

}  // namespace secrets
