// The account calls against the local backend: sign-in, sign-up, the password reset, the user
// record's refresh with a renewed token, and sign-out; each with its refusals and the replies a
// backend should not send.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/auth_repo.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/app_window.h"
#include "tests/support/backend.h"

using testing::runTask;
using testing::runTaskValue;
using Toast = QPair<QString, int>;
using Reply = std::optional<QJsonObject>;

// QTest keeps data columns in QVariant, so the pair must be a known metatype before addColumn and
// QFETCH can use it. The alias also keeps the comma of QPair<QString, int> out of the macro's
// single argument.
Q_DECLARE_METATYPE(Toast)

namespace {
// The second half of a Toast: the kind of message shown, compared as a plain int.
constexpr int kSuccess = 1, kError = 2, kInfo = 3;
const QString kDemo = QStringLiteral("demo@varnel.test");
const QString kDemoPassword = QStringLiteral("varnel-demo");
}  // namespace

// Each slot runs one repository call to its end with runTask or runTaskValue, then checks up to
// three things: the optional reply handed back, the toasts raised, and the request the server
// recorded. backend.answer replaces a route's reply for the rows that need one the server would
// not give. QTest runs init and cleanup around every data row, so rows share no toasts, routes or
// session.
class TestAuthRepository : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<reactive::Navigator> nav;
  // A reference to the fixture's own list, not a copy: toasts raised during a call appear here,
  // and clearing it clears the fixture's record.
  QList<Toast>& toasts = backend.toasts();

 private slots:
  void initTestCase() { QVERIFY(backend.start()); }
  // The routes are set before the navigator pushes one of them. Starting on /elsewhere makes a
  // move to /chat visible in the stack, which the sign-out tests rely on.
  void init() {
    backend.reset();
    reactive::RouteTable::set({
        testing::labelPage("/chat", "chat"),
        testing::labelPage("/elsewhere", "x"),
    });
    nav = std::make_unique<reactive::Navigator>();
    nav->push("/elsewhere");
  }
  // Undoes init in reverse order, so the navigator is gone before the backend is cleared.
  void cleanup() {
    nav.reset();
    backend.clear();
  }

  // ---- sign-in ---------------------------------------------------------------------------------

  void signInSendsTheFormAloneAndHandsBackTheSession() {
    Reply reply = runTaskValue(AuthRepository::login(kDemo, kDemoPassword));
    QVERIFY(reply);
    QVERIFY(toasts.isEmpty());
    const QJsonObject data = reply->value("data").toObject();
    QCOMPARE(data.value("email").toString(), kDemo);
    QVERIFY(!data.value("access_token").toString().isEmpty());
    QVERIFY(!data.value("refresh_token").toString().isEmpty());

    // The last recorded request is the one just made. A field missing from the form makes at()
    // throw, which fails the test just as a wrong value does.
    const auto req = server->requestsTo("/app/signin").back();
    QCOMPARE(req.form.at("email"), kDemo.toStdString());
    QCOMPARE(req.form.at("password"), kDemoPassword.toStdString());
    QCOMPARE(req.form.at("platform"), std::string("windows"));
    // Only the start is compared, because a multipart content type goes on with a boundary.
    QVERIFY(QString::fromStdString(req.header("content-type")).startsWith("multipart/form-data"));
    // Sign-in goes without the client's default headers.
    QVERIFY(req.header("accept") != "application/json");
  }

  void signInRefusalsAndBrokenRepliesGiveNoSession_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("reply");  // empty: the backend's own
    QTest::addColumn<QList<Toast>>("expected");
    const QString demo = kDemo;
    QTest::newRow("wrong password") << demo << "wrong-one" << QByteArray()
                                    << QList<Toast>{{"Invalid email or password", kError}};
    QTest::newRow("unknown e-mail") << "nobody@varnel.test"
                                    << "whatever1" << QByteArray()
                                    << QList<Toast>{{"Invalid email or password", kError}};
    QTest::newRow("refused without a message")
        << demo << kDemoPassword << QByteArray(R"({"success":false})") << QList<Toast>{{"Login failed", kError}};
    // A token and a friendly message do not make up for the missing success flag, and the message
    // "Welcome" is not shown as an error either: the fallback text is.
    QTest::newRow("no success at all") << demo << kDemoPassword
                                       << QByteArray(R"({"message":"Welcome","data":{"access_token":"t"}})")
                                       << QList<Toast>{{"Login failed", kError}};
    // Only a JSON boolean counts as success here; the text "true" is a refusal.
    QTest::newRow("success as text") << demo << kDemoPassword << QByteArray(R"({"success":"true","data":{}})")
                                     << QList<Toast>{{"Login failed", kError}};
    // A message of the wrong type, here the number 7, is replaced by the fallback text instead of
    // being shown.
    QTest::newRow("message not text") << demo << kDemoPassword << QByteArray(R"({"success":false,"message":7})")
                                      << QList<Toast>{{"Login failed", kError}};
    QTest::newRow("not an object") << demo << kDemoPassword << QByteArray("[1,2]")
                                   << QList<Toast>{{"Login failed", kError}};
    QTest::newRow("not JSON") << demo << kDemoPassword << QByteArray("{oops") << QList<Toast>{{"Login failed", kError}};
    // An empty array would mean "no replacement", so a single space stands for an empty body: it
    // passes the isEmpty check in the test and is then trimmed to zero bytes. Of these rows it is
    // the one that raises no toast.
    QTest::newRow("empty reply") << demo << kDemoPassword << QByteArray(" ") << QList<Toast>{};
  }
  void signInRefusalsAndBrokenRepliesGiveNoSession() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QByteArray, reply);
    QFETCH(QList<Toast>, expected);
    if (!reply.isEmpty()) backend.answer("/app/signin", reply.trimmed());
    QVERIFY(!runTaskValue(AuthRepository::login(email, password)));
    // The whole list is compared, so a second toast fails the row as surely as a wrong one.
    QCOMPARE(toasts, expected);
  }

  void failedRequestsAreToldWithTheFallback_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<Toast>("expected");
    QTest::newRow("sign-in") << "login" << Toast{"Login failed", kError};
    QTest::newRow("sign-up") << "signUp" << Toast{"Sign Up failed", kError};
    QTest::newRow("reset") << "reset" << Toast{"Something went wrong", kError};
  }
  // Covers two ways of failing for each call: first with a client that was reset and not started,
  // then with a started client whose address refuses connections. Both must give no reply and the
  // same single fallback toast.
  void failedRequestsAreToldWithTheFallback() {
    QFETCH(QString, which);
    QFETCH(Toast, expected);
    for (bool initialised : {false, true}) {
      // init runs once per row, not per pass, so the first pass's toast has to be removed by hand.
      toasts.clear();
      ApiClient::resetForTests();
      if (initialised) {
        // Nothing listens there: the request fails in the transport.
        qputenv("VARNEL_API_BASE_URL", "http://127.0.0.1:9/");
        // The order matters: the environment is changed first, the settings read it again, and
        // only then is the client started on the new address.
        AppSettings::reload();
        testing::Backend::startClient();
      }
      // Names other than "login" and "signUp" fall through to the reset, so a new row with another
      // call needs its own branch here.
      Reply reply = which == "login"    ? runTaskValue(AuthRepository::login(kDemo, kDemoPassword))
                    : which == "signUp" ? runTaskValue(AuthRepository::signUp("x@varnel.test", "long-enough"))
                                        : runTaskValue(AuthRepository::resetPassword(kDemo));
      QVERIFY(!reply);
      QCOMPARE(toasts, QList<Toast>{expected});
    }
    // The environment belongs to the process, so without this the tests that follow would still be
    // sent to the closed port.
    qputenv("VARNEL_API_BASE_URL", server->baseUrl().c_str());
    AppSettings::reload();
  }

  // ---- sign-up ---------------------------------------------------------------------------------

  void signUpMakesAnAccountThatCanSignIn() {
    Reply reply = runTaskValue(AuthRepository::signUp("new.person@varnel.test", "a-good-password"));
    QVERIFY(reply);
    const QJsonObject data = reply->value("data").toObject();
    QCOMPARE(data.value("is_new_user").toBool(), true);
    QVERIFY(!data.value("access_token").toString().isEmpty());
    // Sign-up sends the default headers too.
    QCOMPARE(server->requestsTo("/app/signup").back().header("accept"), std::string("application/json"));

    // Proves the account was stored, not merely reported as created.
    QVERIFY(runTaskValue(AuthRepository::login("new.person@varnel.test", "a-good-password")));
    // The address differs from the first only in capitals, and it must still count as the same
    // account.
    QVERIFY(!runTaskValue(AuthRepository::signUp("New.Person@varnel.test", "another-password")));
    // One toast after three calls: the two successful ones raised none.
    QCOMPARE(toasts, QList<Toast>{Toast("An account with this email already exists", kError)});
  }

  void signUpRefusals_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Toast>("expected");
    // Seven characters, one short of the minimum of 8 named in the message.
    QTest::newRow("short password") << "seven77" << QByteArray()
                                    << Toast{"Password must be at least 8 characters long", kError};
    // An empty message is treated like a missing one, so the user does not see a blank toast.
    QTest::newRow("refused without a message")
        << "long-enough" << QByteArray(R"({"success":false,"message":""})") << Toast{"Sign Up failed", kError};
    QTest::newRow("no success") << "long-enough" << QByteArray(R"({"data":{}})") << Toast{"Sign Up failed", kError};
  }
  void signUpRefusals() {
    QFETCH(QString, password);
    QFETCH(QByteArray, reply);
    QFETCH(Toast, expected);
    if (!reply.isEmpty()) backend.answer("/app/signup", reply);
    QVERIFY(!runTaskValue(AuthRepository::signUp("someone.else@varnel.test", password)));
    QCOMPARE(toasts, QList<Toast>{expected});
  }

  // Unlike sign-in, which falls back to its own text, sign-up with an object as the message throws
  // std::invalid_argument out of the task and raises no toast. Callers have to expect the
  // exception.
  void signUpPassesOnAMessageThatIsNotText() {
    backend.answer("/app/signup", R"({"success":false,"message":{"text":"no"}})");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             runTaskValue(AuthRepository::signUp("x@varnel.test", "long-enough")));
    QVERIFY(toasts.isEmpty());
  }

  // ---- password reset --------------------------------------------------------------------------

  void resetTellsTheBackendsAnswer_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("reply");
    // Whether a reply comes back is separate from success: the "refused" row hands one back
    // together with an error toast, so a caller cannot take a reply as proof that the reset was
    // accepted.
    QTest::addColumn<bool>("handedBack");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");  // empty: the backend's own message
    QTest::newRow("known account") << kDemo << QByteArray() << true << kSuccess << QString();
    QTest::newRow("refused") << kDemo << QByteArray(R"({"status":false,"message":"No account found"})") << true
                             << kError << "No account found";
    // Looser than sign-in: a status of "true" as text still gives a success toast.
    QTest::newRow("status as text still succeeds")
        << kDemo << QByteArray(R"({"status":"true","message":"Sent"})") << true << kSuccess << "Sent";
    // The kind follows the status and the text follows the message, so a success without a message
    // shows the fallback words as a success toast.
    QTest::newRow("no message") << kDemo << QByteArray(R"({"status":true})") << true << kSuccess
                                << "Something went wrong";
    QTest::newRow("empty reply") << kDemo << QByteArray(" ") << false << kError << "Something went wrong";
  }
  void resetTellsTheBackendsAnswer() {
    QFETCH(QString, email);
    QFETCH(QByteArray, reply);
    QFETCH(bool, handedBack);
    QFETCH(int, kind);
    QFETCH(QString, text);
    if (!reply.isEmpty()) backend.answer("/app/forgot-password", reply.trimmed());
    Reply got = runTaskValue(AuthRepository::resetPassword(email));
    QCOMPARE(bool(got), handedBack);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().second, kind);
    // For the backend's own message only the number of toasts and the kind are checked, so its
    // wording can change freely.
    if (!text.isEmpty()) QCOMPARE(toasts.first().first, text);
    QCOMPARE(server->requestsTo("/app/forgot-password").back().form.at("email"), email.toStdString());
  }

  // ---- user record -----------------------------------------------------------------------------

  void userInfoStoresARenewedTokenAndAsksOnceMore() {
    QVERIFY(backend.signInDemo());
    const QString first = LocalStore::authToken()().value_or("");
    // The state is set for the token just issued, so signing in has to come first. Clearing the
    // record afterwards lets the counts below start from zero.
    server->setTokenState(first.toStdString(), devserver::TokenState::renew);
    server->clearRequests();
    runTask(AuthRepository::updateUserInfo());
    // The repeat may still be on its way when runTask returns, hence the polling.
    QTRY_COMPARE(backend.sent("/app/getUserInfoByEmail"), std::size_t(2));
    const auto requests = server->requestsTo("/app/getUserInfoByEmail");
    QCOMPARE(requests.front().form.at("email"), kDemo.toStdString());
    QCOMPARE(QString::fromStdString(requests.front().header("authorization")), "Bearer " + first);
    // The repeat goes with the renewed token; the token of its own reply is stored, nothing more.
    const QString repeatedWith = QString::fromStdString(requests.back().header("authorization"));
    QVERIFY(repeatedWith != "Bearer " + first);
    // The server counts the second request before the client has handled its reply, so the stored
    // token is polled as well.
    QTRY_VERIFY("Bearer " + LocalStore::authToken()().value_or("") != repeatedWith);
    // A missing token would fall back to the first one and fail here, so this also proves that a
    // token is still stored.
    QVERIFY(LocalStore::authToken()().value_or(first) != first);
    // Leaves time for an unwanted third request to arrive before the count is checked again.
    QTest::qWait(100);
    QCOMPARE(backend.sent("/app/getUserInfoByEmail"), std::size_t(2));
    QVERIFY(toasts.isEmpty());
  }

  void userInfoRepeatsOnlyOnce() {
    QVERIFY(backend.signInDemo());
    // This reply brings a token each time, so a repeat triggered by every renewed token would go
    // on without end. The count must stop at two.
    backend.answer("/app/getUserInfoByEmail", R"({"success":true,"access_token":"again"})");
    runTask(AuthRepository::updateUserInfo());
    QTRY_COMPARE(backend.sent("/app/getUserInfoByEmail"), std::size_t(2));
    QTest::qWait(100);
    QCOMPARE(backend.sent("/app/getUserInfoByEmail"), std::size_t(2));
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("again"));
  }

  // No sign-in comes before the call: the request is still sent, and its email field is present
  // but empty.
  void userInfoOfAGuestSendsAnEmptyAddressAndShowsNothing() {
    runTask(AuthRepository::updateUserInfo());
    QCOMPARE(server->requestsTo("/app/getUserInfoByEmail").back().form.at("email"), std::string());
    QVERIFY(toasts.isEmpty());
  }

  // ---- sign-out --------------------------------------------------------------------------------

  void signOutEndsTheSessionHereAndOnTheBackend() {
    QVERIFY(backend.signInDemo());
    // Read before signing out, because the local copy is gone afterwards and the last check needs
    // it.
    const QString token = LocalStore::authToken()().value_or("");
    runTask(AuthRepository::logoutApi());
    QCOMPARE(toasts, QList<Toast>{Toast("Logged Out Successfully", kSuccess)});
    QVERIFY(!UserProvider::isLoggedIn());
    QVERIFY(!LocalStore::user()());
    // The whole stack is replaced, so there is no way back to the page that was open before.
    QCOMPARE(nav->stack(), QStringList{"/chat"});
    QCOMPARE(server->requestsTo("/app/signout").back().form.at("email"), kDemo.toStdString());
    // The token is dead on the backend.
    const QJsonObject after =
        runTaskValue(ApiClient::instance().post("test/protected", {}, {{"Authorization", "Bearer " + token}}))
            .toObject();
    QCOMPARE(after.value("message").toString(), QString("Token not found"));
  }

  void signOutThatIsNotConfirmedKeepsTheSession_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("success as text") << QByteArray(R"({"success":"true"})");
    QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"No"})");
    QTest::newRow("empty") << QByteArray(" ");
    QTest::newRow("not JSON") << QByteArray("<html>");
  }
  // Whatever the reason, the user sees the same info toast; the backend's own "No" is not passed
  // on. The session and the open page stay as they were.
  void signOutThatIsNotConfirmedKeepsTheSession() {
    QFETCH(QByteArray, reply);
    QVERIFY(backend.signInDemo());
    backend.answer("/app/signout", reply.trimmed());
    runTask(AuthRepository::logoutApi());
    QCOMPARE(toasts, QList<Toast>{Toast("Unable to logout at the moment", kInfo)});
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(nav->stack(), QStringList{"/elsewhere"});
  }
};

// The class with Q_OBJECT lives in this source file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
