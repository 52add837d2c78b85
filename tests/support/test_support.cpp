/*
 * Gives tests a store of their own and lets plain test code wait for coroutines. Building an
 * IsolatedStore redirects the data folder and secrets, then reopens the store and resets the
 * providers on top of it; runTask() drives such asynchronous steps to their end on a nested event
 * loop.
 */
#include "tests/support/test_support.h"

#include <QBuffer>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/store/secret_vault.h"
#include "app/data/local/user_provider.h"
#include "app/data/repository/auth_repo.h"
#include "platform/kv_store/kv_store.h"

namespace testing {

IsolatedStore::IsolatedStore() {
  qputenv("VARNEL_DATA_DIR", dir_.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  AppSettings::reload();
  // The shared store may still be open from an earlier test, so it is closed before init() opens
  // it anew.
  kv::KvStore::shared().close();
  SecretVault::instance().setBackend(std::make_shared<secrets::MemorySecretStore>());
  runTaskValue(_Store::init());
  LocalStore::reloadAll();
  UserProvider::resetForTests();
  GeneralProvider::resetForTests();
}

IsolatedStore::~IsolatedStore() {
  runTask(SecretVault::instance().flush());
  kv::KvStore::shared().close();
}

QString IsolatedStore::storeFile() const { return _Store::filePath(); }

// Repeats the constructor's steps except the environment, the settings and the secret backend, so
// the same folder and the same in-memory secrets are found again, as after a program restart. The
// vault is flushed before anything closes.
void IsolatedStore::restart() {
  runTask(SecretVault::instance().flush());
  kv::KvStore::shared().close();
  runTaskValue(_Store::init());
  LocalStore::reloadAll();
  UserProvider::resetForTests();
  GeneralProvider::resetForTests();
}

void runTask(QCoro::Task<> task) {
  std::exception_ptr failure;
  bool done = false;
  // The wrapper captures nothing and takes pointers, because a coroutine's frame keeps its
  // parameters but not a lambda's captures. It catches everything, so `done` is set on failure too
  // and the exception is rethrown to the caller once the loop has ended.
  auto wrapper = [](QCoro::Task<> t, std::exception_ptr* f, bool* d) -> QCoro::Task<> {
    try {
      co_await t;
    } catch (...) {
      *f = std::current_exception();
    }
    *d = true;
  };
  auto w = wrapper(std::move(task), &failure, &done);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(1);
  // A task that finished without suspending needs no loop.
  if (!done) loop.exec();
  if (failure) std::rethrow_exception(failure);
}

QByteArray pngBytes(QSize size, QColor color, QImage::Format format) {
  QImage image(size, format);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Resolved from the test executable's folder, so the working directory does not matter; whether
// the file exists is not checked.
QString binPath(const QString& name) {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin/") + name);
}

bool signIn(const QString& email, const QString& password) {
  const auto reply = runTaskValue(AuthRepository::login(email, password));
  if (!reply) return false;
  const QJsonObject data = reply->value("data").toObject();
  UserProvider::onLogin(UserEntity::fromJson(data), AuthToken(data.value("access_token").toString()),
                        RefreshToken(data.value("refresh_token").toString()));
  // Success is read back from the provider's state, not assumed from the reply.
  return UserProvider::loggedInRx()();
}

}  // namespace testing
