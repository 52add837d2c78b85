#include "platform/secrets/secret_store.h"

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "platform/engine/session_bus.h"

namespace secrets {

QCoro::Task<ReadResult> MemorySecretStore::read(QString key) {
  if (failing) co_return ReadResult{false, std::nullopt};
  auto it = entries.constFind(key);
  co_return ReadResult{true, it == entries.constEnd() ? std::nullopt : std::optional<QString>(*it)};
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value) {
  if (failing) co_return false;
  entries.insert(key, value);
  co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key) {
  if (failing) co_return false;
  entries.remove(key);
  co_return true;
}

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

bool KeychainSecretStore::reachable() {
#ifdef Q_OS_WIN
  return true;
#else
  return engine::hasSessionBus();
#endif
}

namespace {
// Runs a keychain job to its end, or gives up after a few seconds (a bus without a secret service
// can take very long to answer).
QCoro::Task<bool> runJob(QKeychain::Job* job) {
  job->setAutoDelete(false);
  QTimer limit;
  limit.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&limit, &QTimer::timeout, job, [&] {
    timedOut = true;
    emit job->finished(job);
  });
  limit.start(3000);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  limit.stop();
  co_return !timedOut;
}
}  // namespace

QCoro::Task<ReadResult> KeychainSecretStore::read(QString key) {
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(key);
  bool finished = co_await runJob(job);
  ReadResult r;
  if (finished && job->error() == QKeychain::NoError) r = {true, job->textData()};
  // "Entry not found" from a store that may be locked is no proof of absence: report a failure.
  job->deleteLater();
  co_return r;
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(key);
  job->setTextData(value);
  bool finished = co_await runJob(job);
  bool ok = finished && job->error() == QKeychain::NoError;
  job->deleteLater();
  co_return ok;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(key);
  bool finished = co_await runJob(job);
  bool ok = finished && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
  job->deleteLater();
  co_return ok;
}

}  // namespace secrets
