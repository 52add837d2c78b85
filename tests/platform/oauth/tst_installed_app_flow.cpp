// The installed-application flow against devserver's Google stand-in, with a stand-in browser:
// the tokens of a consent, the browser's 200 and 500 pages, refusals, a wrong state, a failed
// exchange, the time limit, a request that is not the browser's GET, and the listener closed
// at the end either way.
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include "devserver/src/server.h"
#include "platform/oauth/installed_app_flow.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/test_support.h"

namespace {
struct Outcome {
  std::optional<oauth::OAuthTokens> tokens;
  QString error;
};
// The configuration by reference (the caller's lives until the task has run) and copied into a
// named local: g++ 12 destroys an aggregate temporary passed to a coroutine twice.
QCoro::Task<Outcome> attempt(const oauth::InstalledAppConfig& config, oauth::InstalledAppFlow::ConsentPrompt prompt) {
  Outcome out;
  try {
    oauth::InstalledAppConfig copy = config;
    out.tokens = co_await oauth::InstalledAppFlow::run(std::move(copy), std::move(prompt));
  } catch (const oauth::OAuthError& e) {
    // Only an OAuthError becomes text; another exception passes on to the caller and is not
    // mistaken for an expected refusal.
    out.error = QString::fromUtf8(e.what());
  }
  co_return out;
}
// Blocks for up to a second and is true when something listens on the port. A refused connection
// gives false.
bool accepts(quint16 port) {
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, port);
  return probe.waitForConnected(1000);
}
}  // namespace

class TestInstalledAppFlow : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;

  // The server must be running, as the addresses come from it. Ten seconds is ample for a run that
  // should finish; the time-limit test passes 300 ms instead.
  oauth::InstalledAppConfig config(int timeoutMs = 10000) {
    const QString base = QString::fromStdString(server->providersUrl());
    return {.authorizationUrl = QUrl(base + "google/auth"),
            .tokenUrl = QUrl(base + "google/token"),
            .clientId = "test-client",
            .clientSecret = "TESTXX-secret",
            .scopes = {"https://www.googleapis.com/auth/userinfo.email", "openid"},
            .timeoutMs = timeoutMs};
  }
  static quint16 portOf(const QUrl& consent) {
    return quint16(QUrl(QUrlQuery(consent).queryItemValue("redirect_uri", QUrl::FullyDecoded)).port());
  }

 private slots:
  void initTestCase() {
    server = std::make_unique<devserver::Server>();
    QVERIFY(server->start());
  }
  // The failure tests change the mode and override the token reply; without this reset the next
  // test would inherit them.
  void init() {
    server->setProviderMode("ok");
    server->clearReplyOverrides();
  }
  void cleanupTestCase() { server->stop(); }

  void aConsentGivesTheTokensAndTheSuccessPage() {
    testing::StandInBrowser browser;
    QUrl consent;
    // The lambda holds references to locals, which is sound because runTaskValue returns only with
    // the finished outcome.
    const Outcome out = testing::runTaskValue(attempt(config(), [&](const QUrl& url) {
      consent = url;
      browser.open(url);
    }));
    QVERIFY2(out.tokens, qPrintable(out.error));
    QVERIFY(!out.tokens->accessToken.isEmpty());
    QVERIFY(!out.tokens->idToken.isEmpty());
    QCOMPARE(out.tokens->scopes, QStringList({"https://www.googleapis.com/auth/userinfo.email", "openid"}));

    const QUrlQuery q(consent);
    QCOMPARE(q.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    // An S256 challenge is a SHA-256 digest: 32 bytes are 43 base64url characters without padding.
    QCOMPARE(q.queryItemValue("code_challenge").size(), 43);
    // At 6 bits a character, 22 characters are the fewest that can carry 128 bits.
    QVERIFY(q.queryItemValue("state").size() >= 22);
    // The scopes travel as one value joined by a space, and come back above as a list in the same
    // order.
    QCOMPARE(q.queryItemValue("scope", QUrl::FullyDecoded),
             QStringLiteral("https://www.googleapis.com/auth/userinfo.email openid"));
    QVERIFY(q.queryItemValue("redirect_uri", QUrl::FullyDecoded).startsWith("http://127.0.0.1:"));
    // Every run draws its own state and verifier.
    testing::StandInBrowser second;
    QUrl again;
    testing::runTaskValue(attempt(config(), [&](const QUrl& url) {
      again = url;
      second.open(url);
    }));
    QVERIFY(QUrlQuery(again).queryItemValue("state") != q.queryItemValue("state"));
    QVERIFY(QUrlQuery(again).queryItemValue("code_challenge") != q.queryItemValue("code_challenge"));

    // The run can end before the browser has read its page to the end, so the visit is polled
    // rather than checked at once.
    QTRY_VERIFY(browser.visit().done);
    QCOMPARE(browser.visit().status, 200);
    QVERIFY(browser.visit().page.contains("<title>Authorization successful.</title>"));
    QVERIFY(browser.visit().page.contains("Application has successfully obtained access credentials"));
    QVERIFY(browser.visit().page.contains("This window can be closed now."));
    QVERIFY(!accepts(portOf(consent)));
  }

  void failuresAnswerTheBrowserWith500_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("exchangeFails");
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << "refuse" << false << "refused";
    QTest::newRow("wrong state") << "wrong_state" << false << "wrong state";
    // The first two rows fail on what the redirect brings back; here the redirect is good and the
    // exchange of the code fails.
    QTest::newRow("exchange refused") << "ok" << true << "exchange failed";
  }
  void failuresAnswerTheBrowserWith500() {
    QFETCH(QString, mode);
    QFETCH(bool, exchangeFails);
    QFETCH(QString, error);
    server->setProviderMode(mode.toStdString());
    if (exchangeFails) {
      // Refuses the token request alone, so the browser still goes through the consent and waits
      // for its page while the exchange fails.
      devserver::ReplyOverride refusal;
      refusal.status = 400;
      refusal.body = R"({"error":"invalid_grant"})";
      server->overrideReply("/google/token", refusal);
    }
    testing::StandInBrowser browser;
    QUrl consent;
    const Outcome out = testing::runTaskValue(attempt(config(), [&](const QUrl& url) {
      consent = url;
      browser.open(url);
    }));
    QVERIFY(!out.tokens);
    QVERIFY2(out.error.contains(error), qPrintable(out.error));
    QTRY_VERIFY(browser.visit().done);
    QCOMPARE(browser.visit().status, 500);
    QVERIFY(!accepts(portOf(consent)));
  }

  void theTimeLimitEndsARunThatNobodyFinishes_data() {
    QTest::addColumn<bool>("withBrowser");
    // Two ways to get stuck: a browser has opened the consent page but no redirect follows, or
    // nothing was opened at all. The limit must end both.
    QTest::newRow("the provider waits for the user") << true;
    QTest::newRow("no browser opened") << false;
  }
  void theTimeLimitEndsARunThatNobodyFinishes() {
    QFETCH(bool, withBrowser);
    server->setProviderMode("timeout");
    testing::StandInBrowser browser;
    QUrl consent;
    QElapsedTimer clock;
    clock.start();
    const Outcome out = testing::runTaskValue(attempt(config(300), [&](const QUrl& url) {
      consent = url;
      if (withBrowser) browser.open(url);
    }));
    QVERIFY(!out.tokens);
    QVERIFY2(out.error.contains("in time"), qPrintable(out.error));
    // Shows that the run waited for its limit and did not fail early. The 20 ms of slack allow for
    // a timer that fires slightly soon; Qt's coarse timers may be 5 percent off, 15 ms of 300.
    QVERIFY(clock.elapsed() >= 280);
    QVERIFY(!accepts(portOf(consent)));
  }

  void onlyTheFirstRequestIsServedAndItMustBeAGet() {
    QTcpSocket first, second;
    QUrl consent;
    const Outcome out = testing::runTaskValue(attempt(config(), [&](const QUrl& url) {
      consent = url;
      // Connecting does not block, and the socket buffers what is written until the connection
      // stands, so the request can be written straight away.
      first.connectToHost(QHostAddress::LocalHost, portOf(url));
      // The request carries a code and the right state, so its method is the one thing left to
      // refuse.
      first.write("POST /?code=c&state=" + QUrlQuery(url).queryItemValue("state").toLatin1() +
                  " HTTP/1.1\r\nHost: x\r\n\r\n");
    }));
    QVERIFY(!out.tokens);
    QVERIFY2(out.error.contains("not a GET"), qPrintable(out.error));
    QByteArray answer;
    // The answer may arrive in pieces and readAll empties the socket, so each try adds to what
    // came before.
    QTRY_VERIFY((answer += first.readAll()).startsWith("HTTP/1.1 500"));
    QVERIFY(!accepts(portOf(consent)));
  }
};

QTEST_GUILESS_MAIN(TestInstalledAppFlow)
#include "tst_installed_app_flow.moc"
