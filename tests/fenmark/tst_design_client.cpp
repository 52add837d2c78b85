// The design module's own client against the local backend: its headers and query, the IP
// look-up, and the forced sign-out when the backend reports a 401 status.
#include <QTest>

#include "app/data/config/app_encryption.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "devserver/src/server.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/data/remote/api_service.h"
#include "tests/support/backend.h"

using testing::runTaskValue;

// Sends real requests through the module's client and then reads what the server received. Tests
// that touch the session open an IsolatedStore first, so tokens and users are kept apart from
// other tests.
class TestDesignClient : public testing::BackendTest {
  Q_OBJECT
  QList<QPair<QString, int>>& toasts = backend.toasts();

 private slots:
  void initTestCase() { QVERIFY(backend.start()); }
  void init() {
    backend.clearRecords();
    // The client is a shared instance, so it is reset before it is set up again for the next test.
    fenmark::APIService::resetForTests();
    fenmark::APIService::initializeAPIService();
    fenmark::APIService::initializeAPIService();  // a second start-up adds nothing
  }

  void postCarriesTheModuleHeaders() {
    testing::IsolatedStore store;
    // Without a token the header is still sent, with the word null in the token's place, as
    // checked below.
    fenmark::UserProvider::authToken().reset();
    auto reply = runTaskValue(fenmark::APIService::instance().post({{"room", "kitchen"}}, "test/echo"));
    QVERIFY(fenmark::isOk(reply));
    const auto req = server->requestsTo("/test/echo").back();
    QCOMPARE(QString::fromStdString(req.header("x-api-key")), QString("x-api-key"));
    QCOMPARE(QString::fromStdString(req.header("encrypt")), QString("true"));
    QCOMPARE(QString::fromStdString(req.header("authorization")), QString("Bearer null"));
    QCOMPARE(QString::fromStdString(req.header("request_source")), QString("windows"));
    QCOMPARE(QString::fromStdString(req.queryValue("request_source")), QString("windows"));
    // First and last position are the same, so the parameter appears once. Setting the client up
    // twice in init() would otherwise show here as a doubled parameter.
    QCOMPARE(req.rawQuery.find("request_source"), req.rawQuery.rfind("request_source"));
  }

  void ipLookUpStoresTheAddressWithoutSessionHeaders() {
    testing::IsolatedStore store;
    // Sets a token on purpose: the empty authorization header below then means that it was held
    // back, not that there was none to send.
    fenmark::UserProvider::authToken() = QString("tok");
    server->setPublicIp("192.0.2.44");
    QCOMPARE(runTaskValue(fenmark::AuthRepository::getPublicIpAddress()).value_or(""), QString("192.0.2.44"));
    QCOMPARE(fenmark::LocalStore::ipAddress()().value_or(""), QString("192.0.2.44"));
    const auto reqs = server->requests();
    // Calling back() on an empty list is undefined, so this check has to come first.
    QVERIFY(!reqs.empty());
    QCOMPARE(QString::fromStdString(reqs.back().header("authorization")), QString());
    QCOMPARE(QString::fromStdString(reqs.back().header("x-api-key")), QString());  // the backend's key stays with it
    QCOMPARE(QString::fromStdString(reqs.back().queryValue("format")), QString("json"));
  }

  void redirectToAnotherHostCarriesNoKeyOrToken() {
    testing::IsolatedStore store;
    fenmark::UserProvider::authToken() = QString("tok");
    // Runs on the same machine under a different port, which is enough to make it a different
    // origin.
    devserver::Server other;  // another port: another origin
    QVERIFY(other.start());
    devserver::ReplyOverride away;
    // A 307 keeps the method and the body, so a client that followed it would repeat the whole
    // POST, headers included, at the other server.
    away.status = 307;
    away.location = other.baseUrl() + "test/echo";
    QVERIFY(server->overrideReply("/test/away", away));
    QVERIFY_THROWS_EXCEPTION(fenmark::HttpClientError,
                             runTaskValue(fenmark::APIService::instance().post({{"room", "hall"}}, "test/away")));
    server->clearReplyOverrides();
    // The loop has work to do only if the redirect was followed, and then shows which header went
    // along. The check after it is stricter and wants no request at the other server at all.
    for (const auto& r : other.requests()) {
      QCOMPARE(QString::fromStdString(r.header("x-api-key")), QString());
      QCOMPARE(QString::fromStdString(r.header("authorization")), QString());
    }
    QVERIFY(other.requests().empty());
  }

  // The HTTP status is 500 in both rows, so the status inside the JSON body alone decides: 401
  // ends the session and 400 leaves it.
  void status401SignsTheModuleOut_data() {
    QTest::addColumn<int>("bodyStatus");
    QTest::addColumn<bool>("signsOut");
    QTest::newRow("401") << 401 << true;
    QTest::newRow("400") << 400 << false;
  }
  void status401SignsTheModuleOut() {
    QFETCH(int, bodyStatus);
    QFETCH(bool, signsOut);
    testing::IsolatedStore store;
    UserEntity u;
    u.uid = "u1";
    // The host's sign-in writes the shared store and loadUser() copies the user into the module,
    // so there are two places for the sign-out to empty.
    UserProvider::onLogin(u, AuthToken("tok"), RefreshToken("ref"));
    fenmark::UserProvider::loadUser();
    // arg() replaces the marker with the lowest number, here %1. The URL escapes look like markers
    // too, but %3, %7 and %22 are higher and stay as they are. For 401 the decoded body is
    // {"status":401}.
    const QString path =
        QString("test/reply?status=500&type=application/json&body=%7B%22status%22%3A%1%7D").arg(bodyStatus);
    QVERIFY_THROWS_EXCEPTION(fenmark::HttpClientError,
                             runTaskValue(fenmark::APIService::instance().post({{"room", "kitchen"}}, path)));
    QCOMPARE(!fenmark::UserProvider::user().has_value(), signsOut);
    // reload() reads the store again, so a value still held in memory cannot hide what was erased.
    QCOMPARE(!LocalStore::user().reload().has_value(), signsOut);
    // Ends the test if the toast is missing, so first() below is not called on an empty list.
    QCOMPARE(toasts.size(), signsOut ? 1 : 0);
    if (signsOut) QCOMPARE(toasts.first(), qMakePair(QString("Session expired! Please login again"), 2));
  }
};

QTEST_MAIN(TestDesignClient)
#include "tst_design_client.moc"
