// The sign-in window on Qt WebEngine against devserver's Microsoft stand-in: the provider's
// redirect to the callback scheme ends the run with that address, and closing the window first
// cancels it.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

#include "devserver/src/server.h"
#include "platform/web_auth/web_engine_authenticator.h"
#include "tests/support/test_support.h"

namespace {
struct Outcome {
  QUrl url;
  bool cancelled = false;
};
QCoro::Task<Outcome> attempt(web_auth::WebEngineAuthenticator* auth, QUrl url) {
  Outcome out;
  try {
    out.url = co_await auth->authenticate(url, QStringLiteral("myapp"));
  } catch (const oauth::WebAuthCancelled&) {
    out.cancelled = true;
  }
  co_return out;
}
}  // namespace

class TestWebEngineAuthenticator : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;

  QUrl authorizeUrl() const {
    QUrl url(QString::fromStdString(server->providersUrl()) + "ms/common/oauth2/v2.0/authorize");
    QUrlQuery q;
    q.addQueryItem("client_id", "test-client");
    q.addQueryItem("response_type", "code");
    q.addQueryItem("redirect_uri", "myapp://auth");
    q.addQueryItem("state", "s-1");
    url.setQuery(q);
    return url;
  }

 private slots:
  void initTestCase() {
    server = std::make_unique<devserver::Server>();
    QVERIFY(server->start());
  }
  void cleanupTestCase() { server->stop(); }

  void theRedirectToTheCallbackEndsTheRun() {
    server->setProviderMode("ok");
    web_auth::WebEngineAuthenticator auth("Sign in");
    const Outcome out = testing::runTaskValue(attempt(&auth, authorizeUrl()));
    QVERIFY(!out.cancelled);
    QCOMPARE(out.url.scheme(), QStringLiteral("myapp"));
    QCOMPARE(QUrlQuery(out.url).queryItemValue("state"), QStringLiteral("s-1"));
    QVERIFY(!QUrlQuery(out.url).queryItemValue("code").isEmpty());
  }

  void closingTheWindowCancels() {
    server->setProviderMode("timeout");  // the provider's page waits for the user
    web_auth::WebEngineAuthenticator auth("Sign in");
    QTimer::singleShot(1500, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Sign in")) w->close();
    });
    const Outcome out = testing::runTaskValue(attempt(&auth, authorizeUrl()));
    QVERIFY(out.cancelled);
    QVERIFY(out.url.isEmpty());
  }
};

int main(int argc, char** argv) {
  // The engine's sandbox does not run as root in a container; the window shares GL contexts.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestWebEngineAuthenticator test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_web_engine_authenticator.moc"
