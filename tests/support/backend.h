// The in-process backend of a test: devserver on a free port with the client's settings pointed at
// it, the toasts the client shows, and before each test a fresh store, the user loaded and the API
// client set up as start-up sets it up. A test that talks to the backend starts with
//
//     class TestThing : public testing::BackendTest {
//       Q_OBJECT
//      private slots:
//       void initTestCase() { QVERIFY(backend.start()); }
//       void init() { backend.reset(); }
//       void cleanup() { backend.clear(); }
//
// and signs in with signInDemo(), signInFresh("drive") (an account of its own) or fakeSignIn()
// (a session the backend never issued). tests/README.md tells the rest.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <memory>
#include <string>

#include "devserver/src/server.h"
#include "tests/support/test_support.h"

namespace testing {

inline const QString kDemoEmail = QStringLiteral("demo@varnel.test");
inline const QString kDemoPassword = QStringLiteral("varnel-demo");

// An account signInFresh() made; empty `email` when the sign-in failed.
struct Account {
  QString email, password, uid, userId;
  explicit operator bool() const { return !email.isEmpty(); }
};

// The scenario files the backend of a test answers from: the shipped ones copied into a folder of
// the test's own, to which the test adds its own answers.
class ScenarioFolder : public QTemporaryDir {
 public:
  ScenarioFolder();
  // Writes NAME.scenario (replacing one of that name); false when it could not be written.
  bool write(const QString& name, const QByteArray& text);
  // The text of NAME.scenario, empty when there is none.
  QByteArray read(const QString& name) const;
};

class Backend {
 public:
  // The interceptors of the API client that reset() installs.
  enum class Client {
    auth,     // the authorization interceptor alone
    startUp,  // the authorization and the logging interceptors, as start-up installs them
    bare,     // no interceptors
    none,     // no client: a test that sets up its own (or needs none)
  };

  // The server is made here and started by start(), so that a test can hold `&server()` from the
  // start; it answers from scenarios(), where a test adds its own answers before start().
  Backend();
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // What start() sets up besides the server: with `app`, the client's fonts and theme service too,
  // as a test that shows the client's widgets wants them.
  enum class Look { none, app };
  // What clear() unregisters: every registration, the chat's controllers alone, or none.
  enum class Drop { all, chat, none };

  // Starts the logger and the server on a free port (after stop(), a fresh server with none of the
  // old one's state: server() changes), points the settings at it, records the toasts from now on
  // and hands the loading overlay and the dialogs to the kit, as start-up does. False when the
  // server did not start.
  bool start(Look look = Look::none);
  // Records the toasts from now on (start() does it): again after something installed a sink of its
  // own, as start-up's facades do.
  void recordToasts();
  // Stops the server (the destructor does it too).
  void stop();

  devserver::Server& server() { return *server_; }
  // The server of the moment, which start() after stop() and reset() with `freshServer` replace:
  // a test keeps this pointer to follow them.
  devserver::Server*& current() { return current_; }
  ScenarioFolder& scenarios() { return scenarios_; }
  QString baseUrl() const;
  // Points the settings at the devserver again (after a test pointed them elsewhere).
  void pointSettingsAtServer();

  // Before each test: with `freshServer`, a new server (none of the old one's state: the seeded
  // data as it starts, for a test whose rows change it); the settings pointed at the server, a
  // fresh isolated store, the user loaded, the API client with `client`'s
  // interceptors, no recorded requests, reply overrides or toasts.
  void reset(Client client = Client::auth, bool freshServer = false);
  // Forgets the recorded requests, the reply overrides and the toasts (reset() does it too).
  void clearRecords();
  // A new API client with `client`'s interceptors, as reset() makes it.
  static void startClient(Client client = Client::auth);
  // After each test: closes the loader, drops the registrations `drop` names and the store.
  void clear(Drop drop = Drop::all);
  // The store of the running test (between reset() and clear()).
  IsolatedStore& store() const { return *store_; }

  // The toasts shown since reset(), message and kind, oldest first.
  QList<QPair<QString, int>>& toasts() { return toasts_; }
  // Their messages alone.
  QStringList& toastTexts() { return toastTexts_; }
  bool toasted(const QString& text) const { return toastTexts_.contains(text); }

  // How many requests the server received for `path` (without the query, e.g. "/search").
  std::size_t sent(const std::string& path) const;
  // The server answers the next `times` requests to `path` (every one, -1) with `body` and `status`,
  // after `delayMs`; false when the server refused the override.
  bool answer(const std::string& path, const QByteArray& body, int status = 200, int times = -1, long long delayMs = 0);

  // Signs in through the backend, as the login page does, so that the session holds real tokens;
  // false when the backend refused.
  bool signIn(const QString& email, const QString& password);
  bool signInDemo() { return signIn(kDemoEmail, kDemoPassword); }
  // A new account of the test's own (PREFIXn@varnel.test), signed in: the backend keeps per-user
  // state for the whole run, so a test that changes it starts from an empty account.
  Account signInFresh(const QString& prefix);
  // A session the backend never issued: the user `uid` / `email` with the tokens given; nothing is
  // sent. With `accepted`, the backend takes `token` as one of its own.
  void fakeSignIn(const QString& uid = QStringLiteral("uid-7"),
                  const QString& email = QStringLiteral("ana@example.com"),
                  const QString& token = QStringLiteral("tok"), const QString& refresh = QStringLiteral("ref"),
                  bool accepted = false);

 private:
  ScenarioFolder scenarios_;
  std::unique_ptr<devserver::Server> server_;
  devserver::Server* current_ = nullptr;
  bool started_ = false;
  std::unique_ptr<IsolatedStore> store_;
  QList<QPair<QString, int>> toasts_;
  QStringList toastTexts_;
  int accounts_ = 0;
};

// The base of a test class that talks to the backend, with the names its tests use.
class BackendTest : public QObject {
 protected:
  Backend backend;
  devserver::Server*& server = backend.current();
  std::size_t sent(const std::string& path) const { return backend.sent(path); }
};

}  // namespace testing
