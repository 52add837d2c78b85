// devserver's identity-provider stand-ins: consent with a code, the code exchange with its PKCE
// and one-time checks, the published key set the ID tokens verify against, the test modes, and
// the authentication back end's sign-in with a provider's access token.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

#include "devserver/src/server.h"
#include "platform/oauth/id_token_verifier.h"
#include "platform/oauth/installed_app_flow.h"
#include "tests/support/http_client.h"
#include "tests/support/test_support.h"

using testing::HttpReply;

namespace {
const QString kClient = QStringLiteral("test-client.apps");
// Nothing in this test listens here, as the redirect is read and not followed. The exchange has to
// name the same address as the consent did.
const QString kRedirect = QStringLiteral("http://127.0.0.1:5999/");
}  // namespace

// Most slots run the same path: consent() sends the challenge made from a verifier and gets a
// redirect with a code, then exchange() trades that code and the verifier for tokens. One server
// and its provider mode are shared by the slots, so init() sets the mode back before each of them.
class TestIdentityProviders : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;
  std::unique_ptr<testing::HttpClient> http;
  // Paths are appended directly, so it has to end in a slash. With "google" added it is also the
  // issuer expected in the ID tokens.
  QString base;

  // The consent's redirect (Location) for a Google request with `challenge` and state "s-1".
  QUrl consent(const QString& challenge, const QString& redirect = kRedirect) {
    QUrl url(base + "google/auth");
    QUrlQuery q;
    q.addQueryItem("client_id", kClient);
    q.addQueryItem("response_type", "code");
    q.addQueryItem("redirect_uri", redirect);
    q.addQueryItem("scope", "openid");
    q.addQueryItem("code_challenge", challenge);
    q.addQueryItem("code_challenge_method", "S256");
    q.addQueryItem("state", "s-1");
    url.setQuery(q);
    QNetworkRequest request(url);
    // Without the manual policy Qt may follow the redirect to an address where nothing answers,
    // and the 302 would be lost.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const HttpReply reply = http->finish(http->manager().get(request));
    lastStatus = reply.status;
    // lastLocation is filled by the finished handler set up in initTestCase. Without a Location
    // header it is empty, and so is the URL returned.
    return QUrl(QString::fromUtf8(lastLocation));
  }
  int lastStatus = 0;
  QByteArray lastLocation;
  // The defaults make a valid request, so a test of a refusal changes just one argument.
  HttpReply exchange(const QString& code, const QString& verifier, const QString& redirect = kRedirect,
                     const QString& secret = "secret") {
    QUrlQuery form;
    for (const auto& [k, v] : QList<QPair<QString, QString>>{{"client_id", kClient},
                                                             {"client_secret", secret},
                                                             {"code", code},
                                                             {"code_verifier", verifier},
                                                             {"grant_type", "authorization_code"},
                                                             {"redirect_uri", redirect}})
      form.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return http->post(base + "google/token", form.query(QUrl::FullyEncoded).toLatin1(),
                      "application/x-www-form-urlencoded");
  }

 private slots:
  void initTestCase() {
    server = std::make_unique<devserver::Server>();
    QVERIFY(server->start());
    base = QString::fromStdString(server->providersUrl());
    http = std::make_unique<testing::HttpClient>();
    // Runs for every reply of this client, including the posts, so lastLocation is only good right
    // after the request that consent() makes.
    connect(&http->manager(), &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* r) { lastLocation = r->rawHeader("Location"); });
  }
  // QtTest calls this before each data row too, so a mode set by one row of consentModes does not
  // reach the next.
  void init() { server->setProviderMode("ok"); }
  void cleanupTestCase() { server->stop(); }

  void consentAndExchangeGiveAVerifiableIdToken() {
    const QString verifier = oauth::makeCodeVerifier();
    const QUrl back = consent(oauth::codeChallengeS256(verifier));
    QCOMPARE(lastStatus, 302);
    // Apart from the query that was added, the redirect must be the address the client asked for.
    QCOMPARE(back.toString(QUrl::RemoveQuery), kRedirect);
    const QUrlQuery q(back);
    QCOMPARE(q.queryItemValue("state"), QStringLiteral("s-1"));
    // The code is taken fully decoded because exchange() encodes it again.
    const HttpReply tokens = exchange(q.queryItemValue("code", QUrl::FullyDecoded), verifier);
    QCOMPARE(tokens.status, 200);
    QVERIFY(tokens.json.value("scope").isString());

    // The key cache is shared by all verifiers. Clearing it makes this one fetch the keys from the
    // server under test.
    oauth::IdTokenVerifier::clearKeyCache();
    oauth::IdTokenVerifier verifierOfTokens;
    const oauth::IdTokenCheck check{
        .jwksUrl = QUrl(base + "google/certs"), .issuers = {base + "google"}, .audience = kClient};
    // The audience is the client_id that consent() sent, so a token made for another client would
    // not pass.
    const QJsonObject claims =
        testing::runTaskValue(verifierOfTokens.verify(tokens.json.value("id_token").toString(), check));
    QCOMPARE(claims.value("email").toString(), QStringLiteral("demo@varnel.test"));
    QCOMPARE(claims.value("sub").toString(), QStringLiteral("google-demo-0001"));

    // The authentication back end takes the access token for its own user.
    const QJsonObject body{
        {"postBody", "providerId=google.com&access_token=" + tokens.json.value("access_token").toString()},
        {"requestUri", "http://localhost"}};
    // The access token travels in postBody, which is form text inside a JSON body.
    const HttpReply signedIn = http->post(base + "identitytoolkit/v1/accounts:signInWithIdp?key=k",
                                          QJsonDocument(body).toJson(), "application/json");
    QCOMPARE(signedIn.status, 200);
    // The local id is the provider's sub with "fb-" in front: google-demo-0001 becomes
    // fb-google-demo-0001.
    QCOMPARE(signedIn.json.value("localId").toString(), QStringLiteral("fb-google-demo-0001"));
  }

  void registrationChecksTheIdTokenSentWithIt_data() {
    QTest::addColumn<QString>("idToken");  // "good": the one the exchange gave
    QTest::addColumn<QString>("googleId");
    QTest::addColumn<int>("status");
    QTest::newRow("ours, naming the id") << "good"
                                         << "google-demo-0001" << 200;
    // The token itself is good, but its sub is google-demo-0001, so it does not vouch for this
    // google_id.
    QTest::newRow("ours, naming another id") << "good"
                                             << "google-someone-else" << 401;
    QTest::newRow("forged") << "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln"
                            << "x" << 401;
    // An empty id_token is not treated as a bad one: registration then goes by the other fields.
    QTest::newRow("none (the fields alone)") << ""
                                             << "google-demo-0001" << 200;
  }
  void registrationChecksTheIdTokenSentWithIt() {
    QFETCH(QString, idToken);
    QFETCH(QString, googleId);
    QFETCH(int, status);
    // A real token exists only after a consent and an exchange, so the table holds a word that is
    // replaced here.
    if (idToken == "good") {
      const QString verifier = oauth::makeCodeVerifier();
      const QString code =
          QUrlQuery(consent(oauth::codeChallengeS256(verifier))).queryItemValue("code", QUrl::FullyDecoded);
      idToken = exchange(code, verifier).json.value("id_token").toString();
    }
    // Registration belongs to the main back end at baseUrl, while the consent and exchange go to
    // providersUrl.
    testing::HttpClient backend(QString::fromStdString(server->baseUrl()));
    const HttpReply reply = backend.postForm("app/social_register_user", {{"app_id", ""},
                                                                          {"google_id", googleId},
                                                                          {"fb_id", ""},
                                                                          {"ms_id", ""},
                                                                          {"email", "demo@varnel.test"},
                                                                          {"platform", "windows"},
                                                                          {"id_token", idToken}});
    QCOMPARE(reply.status, status);
  }

  void exchangeRefusals_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("status");
    QTest::newRow("wrong verifier") << "verifier" << 400;
    QTest::newRow("code used twice") << "reuse" << 400;
    QTest::newRow("other redirect") << "redirect" << 400;
    // A missing client secret gives 401, while a code that does not fit its request gives 400.
    QTest::newRow("no client secret") << "secret" << 401;
  }
  void exchangeRefusals() {
    QFETCH(QString, what);
    QFETCH(int, status);
    const QString verifier = oauth::makeCodeVerifier();
    const QString code =
        QUrlQuery(consent(oauth::codeChallengeS256(verifier))).queryItemValue("code", QUrl::FullyDecoded);
    // The first exchange is valid and uses up the code, so the same request below has to fail.
    if (what == "reuse") QCOMPARE(exchange(code, verifier).status, 200);
    // For "verifier" a newly made one is sent, which does not match the challenge given at
    // consent. In each row the other arguments stay valid, so the refusal has a single cause.
    const HttpReply reply =
        exchange(code, what == "verifier" ? oauth::makeCodeVerifier() : verifier,
                 what == "redirect" ? "http://127.0.0.1:6000/" : kRedirect, what == "secret" ? "" : "secret");
    QCOMPARE(reply.status, status);
    QVERIFY(!reply.json.contains("id_token"));
  }

  void consentModes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");  // the redirect's query, beside the state
    QTest::newRow("refuse") << "refuse" << 302 << "error=access_denied";
    // The consent sends the state "s-1" and this mode returns it changed, as "xs-1".
    QTest::newRow("wrong state") << "wrong_state" << 302 << "state=xs-1";
    // An empty text is contained in any query, so this row rests on the status: 200 and not 302.
    QTest::newRow("timeout: no redirect") << "timeout" << 200 << "";
  }
  void consentModes() {
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QVERIFY(server->setProviderMode(mode.toStdString()));
    const QUrl back = consent(oauth::codeChallengeS256(oauth::makeCodeVerifier()));
    QCOMPARE(lastStatus, status);
    QVERIFY2(back.query().contains(expected), qPrintable(back.toString()));
    // An unknown mode is refused with false.
    QVERIFY(!server->setProviderMode("nonsense"));
  }
};

// The guiless main creates a QCoreApplication, which gives the network calls their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestIdentityProviders)
#include "tst_identity_providers.moc"
