// The sign-in window, run by its helper program, against devserver's Microsoft stand-in and a
// hostile page: the provider's redirect to the callback scheme ends the run with that address,
// closing the window first cancels it, and a page that scripts and redirects its way to other
// schemes, opens windows or starts a download gets none of it, nothing handed to the system.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "devserver/src/server.h"
#include "platform/oauth/helper_web_authenticator.h"
#include "tests/support/test_support.h"

namespace {
struct Outcome {
  QUrl url;
  bool cancelled = false;
  QString failure;
};
QCoro::Task<Outcome> attempt(oauth::HelperWebAuthenticator* auth, QUrl url) {
  Outcome out;
  try {
    out.url = co_await auth->authenticate(url, QStringLiteral("myapp"));
  } catch (const oauth::WebAuthCancelled&) {
    out.cancelled = true;
  } catch (const std::exception& e) {
    out.failure = QString::fromUtf8(e.what());
  }
  co_return out;
}

// A page server of the hostile kind: each path answers with a fixed reply; every path asked for
// is noted.
class PageServer : public QObject {
 public:
  QHash<QByteArray, QByteArray> replies;
  QList<QByteArray> asked;
  bool start() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          buffer_[s] += s->readAll();
          if (!buffer_[s].contains("\r\n\r\n")) return;
          const QByteArray path = buffer_[s].split(' ').value(1);
          buffer_.remove(s);
          asked << path;
          s->write(replies.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffer_;
};

QByteArray page(const QByteArray& html) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
         QByteArray::number(html.size()) + "\r\n\r\n" + html;
}
QByteArray redirect(const QByteArray& to) {
  return "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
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
  static QString helper() { return testing::binPath("varnel_sign_in"); }

 private slots:
  void initTestCase() {
    // The engine's sandbox does not run in a container.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    server = std::make_unique<devserver::Server>();
    QVERIFY(server->start());
  }
  void cleanupTestCase() { server->stop(); }

  void theRedirectToTheCallbackEndsTheRun() {
    server->setProviderMode("ok");
    oauth::HelperWebAuthenticator auth(helper(), "Sign in");
    const Outcome out = testing::runTaskValue(attempt(&auth, authorizeUrl()));
    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QVERIFY(!out.cancelled);
    QCOMPARE(out.url.scheme(), QStringLiteral("myapp"));
    QCOMPARE(QUrlQuery(out.url).queryItemValue("state"), QStringLiteral("s-1"));
    QVERIFY(!QUrlQuery(out.url).queryItemValue("code").isEmpty());
  }

  void closingTheWindowCancels() {
    server->setProviderMode("timeout");  // the provider's page waits for the user
    oauth::HelperWebAuthenticator auth(helper(), "Sign in");
    QObject user;
    QTimer::singleShot(1500, &user, [&auth] { auth.closeWindow(); });
    const Outcome out = testing::runTaskValue(attempt(&auth, authorizeUrl()));
    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QVERIFY(out.cancelled);
    QVERIFY(out.url.isEmpty());
  }

  void aHelperThatCannotRunIsAFailureNotACancel() {
    oauth::HelperWebAuthenticator missing(QDir::temp().filePath("no-such-sign-in-helper"), "Sign in");
    const Outcome out = testing::runTaskValue(attempt(&missing, authorizeUrl()));
    QVERIFY(!out.cancelled);
    QVERIFY(!out.failure.isEmpty());
    // A start page of another scheme never opens.
    oauth::HelperWebAuthenticator auth(helper(), "Sign in");
    const Outcome file = testing::runTaskValue(attempt(&auth, QUrl("file:///etc/passwd")));
    QVERIFY(!file.cancelled);
    QVERIFY(file.failure.contains("usage"));
  }

  void aHostilePageReachesNoOtherSchemeWindowOrDownload() {
    // Whatever is handed to the system ends up with xdg-open: a stand-in notes that it ran.
    QTemporaryDir tools;
    const QString marker = tools.filePath("launched");
    QFile opener(tools.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho \"$@\" >> '" + marker.toUtf8() + "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()) + ":" + path);
    qunsetenv("BROWSER");
    QTemporaryDir home;  // where a download would land
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));

    PageServer pages;
    QVERIFY(pages.start());
    // One step after another, each a little later, on the page that stays.
    pages.replies.insert("/start", page(R"(<html><body><script>
      location.href = 'evilscheme://by-script';
      setTimeout(() => { location.href = '/to-other-scheme'; }, 300);
      setTimeout(() => { window.open('/popup'); window.open('evilscheme://popup'); }, 600);
      setTimeout(() => { location.href = 'mailto:someone@example.com'; }, 900);
      setTimeout(() => { location.href = '/download'; }, 1200);
      setTimeout(() => { location.href = '/done'; }, 1800);
    </script></body></html>)"));
    pages.replies.insert("/to-other-scheme", redirect("evilscheme://by-redirect"));
    pages.replies.insert("/popup", page("<html>popup</html>"));
    pages.replies.insert("/download",
                         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: "
                         "attachment; filename=\"x.bin\"\r\nContent-Length: 4\r\nConnection: close\r\n\r\nxxxx");
    pages.replies.insert("/done", redirect("myapp://auth?code=from-hostile"));

    oauth::HelperWebAuthenticator auth(helper(), "Sign in");
    const Outcome out = testing::runTaskValue(attempt(&auth, QUrl(pages.base() + "/start")));
    qputenv("PATH", path);
    qputenv("HOME", realHome);
    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QCOMPARE(out.url, QUrl("myapp://auth?code=from-hostile"));
    // The page did run each step: it asked for the redirect and for the end.
    QVERIFY(pages.asked.contains("/to-other-scheme"));
    QVERIFY(pages.asked.contains("/done"));
    QVERIFY(!pages.asked.contains("/popup"));
    // Each attempt was refused in the window (the script's, the redirect's, the mail link's, the
    // download), and none was handed on.
    const QStringList refused = auth.refusedNavigations();
    QVERIFY2(refused.count("evilscheme:") >= 2, qPrintable(refused.join(' ')));
    QVERIFY2(refused.contains("mailto:"), qPrintable(refused.join(' ')));
    QVERIFY2(refused.contains("http:"), qPrintable(refused.join(' ')));  // the download
    QTest::qWait(300);
    QVERIFY2(!QFile::exists(marker), "a URL was handed to the system");
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size() +
                 QDir(home.filePath("Downloads")).entryList({"x.bin*"}, QDir::Files).size(),
             0);
  }
};

QTEST_MAIN(TestWebEngineAuthenticator)
#include "tst_web_engine_authenticator.moc"
