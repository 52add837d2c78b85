// The backend client against the local backend: URLs, body encodings, the interceptor chain,
// session headers, token renewal, session expiry, the request log, timeouts and decoding.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTemporaryFile>
#include <QTest>
#include <functional>
#include <memory>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/app_startup.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/data/remote/api_service/log_masking.h"
#include "app/data/repository/auth_repo.h"
#include "app/utils/json_key_order.h"
#include "app/utils/ordered_json.h"
#include "devserver/src/server.h"
#include "platform/plugins/file_saver/file_saver.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/routes.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using testing::runTaskValue;

namespace {
QStringList calls;

class Recorder : public HttpInterceptor {
 public:
  explicit Recorder(QString name) : name_(std::move(name)) {}
  QCoro::Task<HttpRequest> onRequest(HttpRequest r) override {
    calls << name_ + ".request";
    co_return r;
  }
  QCoro::Task<HttpResponse> onResponse(HttpResponse r) override {
    calls << name_ + ".response";
    co_return r;
  }
  QCoro::Task<> onError(std::exception_ptr, QString) override {
    calls << name_ + ".error";
    co_return;
  }

 private:
  QString name_;
};

QJsonObject echo(const QJsonValue& v) { return v.toObject(); }

// A local server that keeps the bytes of each request it receives and answers "{}": what the
// client put on the wire, exactly.
class WireCapture : public QTcpServer {
 public:
  WireCapture() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        auto* buffer = new QByteArray;
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          static const QRegularExpression lengthRe("\r\ncontent-length:\\s*(\\d+)",
                                                   QRegularExpression::CaseInsensitiveOption);
          const auto m = lengthRe.match(QString::fromLatin1(buffer->left(end)));
          const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
          if (buffer->size() < end + 4 + length) return;
          requests << *buffer;
          buffer->clear();
          s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QObject::destroyed, [buffer] { delete buffer; });
      }
    });
    listen(QHostAddress::LocalHost);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(serverPort()); }
  QList<QByteArray> requests;
};

// A local server whose replies no real backend should send: one announcing `announced` bytes and
// sending filler until the client leaves ("huge"), a chunked reply that never ends ("endless"), a
// reply of one byte every `gapMs` ("trickle"), one that closes after half its announced length
// ("cutShort"). It counts what it wrote.
class HostileServer : public QTcpServer {
 public:
  enum class Mode { huge, endless, trickle, cutShort };
  explicit HostileServer(Mode mode, qint64 announced = 0, int gapMs = 200) : mode_(mode) {
    connect(this, &QTcpServer::newConnection, this, [this, announced, gapMs] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s, announced, gapMs] {
          if (s->property("answered").toBool() || !s->readAll().contains("\r\n\r\n")) return;
          s->setProperty("answered", true);
          QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
          head += mode_ == Mode::endless ? QByteArray("Transfer-Encoding: chunked\r\n")
                                         : "Content-Length: " + QByteArray::number(announced) + "\r\n";
          s->write(head + "\r\n");
          if (mode_ == Mode::cutShort) {  // half of what was announced, then the end
            s->write(QByteArray(announced / 2, ' '));
            s->disconnectFromHost();
            return;
          }
          if (mode_ == Mode::trickle) {
            auto* timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [this, s] {
              s->write("[");
              ++written;
            });
            timer->start(gapMs);
            return;
          }
          auto more = [this, s] {
            if (s->bytesToWrite() > (1 << 20) || s->state() != QAbstractSocket::ConnectedState) return;
            static const QByteArray filler(64 * 1024, ' ');
            s->write(mode_ == Mode::endless ? "10000\r\n" + filler + "\r\n" : filler);
            written += filler.size();
          };
          connect(s, &QTcpSocket::bytesWritten, s, more);
          more();
        });
      }
    });
    listen(QHostAddress::LocalHost);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/x").arg(serverPort()); }
  qint64 written = 0;

 private:
  Mode mode_;
};

struct WirePart {
  QByteArray headers;  // the part's header lines as sent
  QByteArray body;
};
// The parts of a multipart request as sent (headers and body), split at its boundary.
QList<WirePart> wireParts(const QByteArray& request) {
  const qsizetype headEnd = request.indexOf("\r\n\r\n");
  const QByteArray head = request.left(headEnd);
  const qsizetype b = head.indexOf("boundary=");
  if (b < 0) return {};
  const QByteArray boundary = "--" + head.mid(b + 9, head.indexOf("\r\n", b) - b - 9);
  const QByteArray body = request.mid(headEnd + 4);
  QList<WirePart> parts;
  qsizetype at = body.indexOf(boundary);
  while (at >= 0 && body.mid(at + boundary.size(), 2) == "\r\n") {
    const qsizetype start = at + boundary.size() + 2;
    const qsizetype next = body.indexOf("\r\n" + boundary, start);
    if (next < 0) break;
    const QByteArray part = body.mid(start, next - start);
    const qsizetype split = part.indexOf("\r\n\r\n");
    parts.append({part.left(split), part.mid(split + 4)});
    at = next + 2;
  }
  return parts;
}

bool logContains(const QString& text) {
  for (const auto& r : AppLog::instance().records())
    if (r.message.contains(text)) return true;
  return false;
}

// A callable that answers each send with the next of `replies` (the last one again when they
// run out) and counts the sends. A coroutine only through a parameter, so nothing dangles.
QCoro::Task<QJsonValue> answer(QJsonObject reply) { co_return reply; }
struct Script {
  QList<QJsonObject> replies;
  int sent = 0;
  QCoro::Task<QJsonValue> operator()() {
    const QJsonObject reply = replies.value(std::min<qsizetype>(sent, replies.size() - 1));
    ++sent;
    return answer(reply);
  }
};
QJsonObject renewal(const QString& token, bool status = true) {
  return QJsonObject{{"status", status}, {"access_token", token}};
}
// Closes the owner while the request runs; the reply renews the token.
QCoro::Task<QJsonValue> closeOwnerThenRenew(std::unique_ptr<QObject>* owner) {
  owner->reset();
  co_return QJsonObject{{"access_token", "late"}};
}
}  // namespace

class TestApiClient : public testing::BackendTest {
  Q_OBJECT
  QList<QPair<QString, int>>& toasts = backend.toasts();

  void startClient(QList<std::shared_ptr<HttpInterceptor>> interceptors) {
    ApiClient::resetForTests();
    ApiClient::initialize({{"Accept", "application/json"}}, std::move(interceptors));
  }
  QString base() const { return QString::fromStdString(server->baseUrl()); }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    _wireFacades();  // session expiry's snackbar as start-up wires it
    backend.recordToasts();
  }
  void init() {
    backend.reset(testing::Backend::Client::none);  // reloads the settings too
    calls.clear();
    AppLog::instance().clear();
    startClient({std::make_shared<AuthInterceptor>(), std::make_shared<LoggingInterceptor>()});
  }
  void cleanup() { backend.clear(testing::Backend::Drop::none); }

  void usableOnlyAfterInitialisation() {
    ApiClient::resetForTests();
    try {
      ApiClient::instance();
      QFAIL("must throw");
    } catch (const std::logic_error& e) {
      QCOMPARE(QString(e.what()), QString("HttpClient not initialized. Call HttpClient.initialize() first."));
    }
  }

  void pathsJoinTheBaseUrl_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "app/signin"
                              << "BASEapp/signin";
    QTest::newRow("leading slash") << "/app/signin"
                                   << "BASE/app/signin";
    QTest::newRow("absolute https") << "https://example.org/x?y=1"
                                    << "https://example.org/x?y=1";
    QTest::newRow("absolute http") << "http://example.org/"
                                   << "http://example.org/";
  }
  void pathsJoinTheBaseUrl() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    expected.replace("BASE", base());
    QCOMPARE(ApiClient::instance().buildRequest("GET", path, {}, {}, true).url.toString(), expected);
  }

  void bodyIsEncodedByContentType_data() {
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("bodyKind");  // 0 map, 1 text
    QTest::addColumn<QString>("sentType");
    QTest::addColumn<QString>("check");  // what the server must have seen
    QTest::newRow("map without type is json") << "" << 0 << "application/json; charset=utf-8"
                                              << "json";
    QTest::newRow("lower-case key is not the type") << "lower" << 0 << "application/json; charset=utf-8"
                                                    << "json";
    QTest::newRow("text without type") << "" << 1 << "text/plain; charset=utf-8"
                                       << "text";
    QTest::newRow("form") << "application/x-www-form-urlencoded" << 0
                          << "application/x-www-form-urlencoded; charset=utf-8"
                          << "form";
    QTest::newRow("multipart") << "multipart/form-data" << 0 << "multipart/form-data"
                               << "multipart";
  }
  void bodyIsEncodedByContentType() {
    QFETCH(QString, contentType);
    QFETCH(int, bodyKind);
    QFETCH(QString, sentType);
    QFETCH(QString, check);
    // "%41" and "%25" are text, not escapes.
    const QString tricky = QString::fromUtf8("a&b+c#d=e f Grüße ✓ 50%25 %41");
    HeaderMap headers;
    if (contentType == "lower")
      headers.set("content-type", "application/json");
    else if (!contentType.isEmpty())
      headers.set("Content-Type", contentType);
    ApiBody body = bodyKind == 1 ? ApiBody(QString("plain text"))
                                 : ApiBody(FormMap{{"q", tricky},
                                                   {"n", 3},
                                                   {"none", QVariant()},
                                                   {"tags", QStringList{"a", "b c"}},
                                                   {"mixed", QVariantList{1, true, "x"}}});
    QJsonObject seen = echo(runTaskValue(ApiClient::instance().post("test/echo", body, headers)));
    QVERIFY2(seen.value("content_type").toString().startsWith(sentType),
             qPrintable(seen.value("content_type").toString()));
    if (check == "json") {
      QJsonObject sent = QJsonDocument::fromJson(seen.value("body").toString().toUtf8()).object();
      QCOMPARE(sent.value("q").toString(), tricky);
      QCOMPARE(sent.value("n").toInt(), 3);
      QVERIFY(sent.value("none").isNull());
    } else if (check == "text") {
      QCOMPARE(seen.value("body").toString(), QString("plain text"));
    } else {
      QJsonObject form = seen.value("form").toObject();
      QCOMPARE(form.value("q").toString(), tricky);
      QCOMPARE(form.value("n").toString(), QString("3"));
      QCOMPARE(form.value("none").toString(), QString("null"));
      // A list goes as its items between brackets, as the questionnaire's answers expect.
      QCOMPARE(form.value("tags").toString(), QString("[a, b c]"));
      QCOMPARE(form.value("mixed").toString(), QString("[1, true, x]"));
    }
  }

  void multipartSendsFilesAndSkipsMissingOnes() {
    QTemporaryFile file(QDir::tempPath() + "/photo-XXXXXX.jpg");
    QVERIFY(file.open());
    file.write("jpegbytes");
    file.flush();
    FormMap map{{"image", QVariant::fromValue(FileRef{file.fileName()})},
                {"gone", QVariant::fromValue(FileRef{"/nonexistent/pic.jpg"})},
                {"raw", QByteArray("xyz")},
                {"title", "hello"}};
    QJsonObject seen =
        echo(runTaskValue(ApiClient::instance().post("test/echo", map, {{"Content-Type", "multipart/form-data"}})));
    QJsonArray files = seen.value("files").toArray();
    QStringList names;
    for (const auto& f : files)
      names << f.toObject().value("name").toString() + "=" + f.toObject().value("filename").toString();
    QVERIFY2(names.contains("image=" + QFileInfo(file.fileName()).fileName()), qPrintable(names.join(",")));
    QVERIFY(!names.join(",").contains("gone"));
    // A byte list goes as a part without a file name.
    QCOMPARE(seen.value("form").toObject().value("raw").toString(), QString("xyz"));
    QCOMPARE(seen.value("form").toObject().value("title").toString(), QString("hello"));
    QVERIFY(logContains("File not found at: /nonexistent/pic.jpg"));
  }

  // The entries go out in the caller's order, text and files interleaved as given.
  void multipartKeepsTheCallersOrder() {
    QTemporaryFile file(QDir::tempPath() + "/photo-XXXXXX.jpg");
    QVERIFY(file.open());
    file.write("jpegbytes");
    file.flush();
    WireCapture wire;
    const FormMap map{{"first", "1"},
                      {"photo", QVariant::fromValue(FileRef{file.fileName()})},
                      {"middle", "2"},
                      {"raw", QByteArray("%PDF-1.4 bytes")},
                      {"last", "3"}};
    runTaskValue(ApiClient::instance().post(wire.url(), map, {{"Content-Type", "multipart/form-data"}}));
    QCOMPARE(wire.requests.size(), 1);
    const QList<WirePart> parts = wireParts(wire.requests.first());
    QStringList names;
    for (const WirePart& p : parts) names << QString::fromUtf8(p.headers.split('"').value(1));
    QCOMPARE(names, (QStringList{"first", "photo", "middle", "raw", "last"}));
    QCOMPARE(parts.at(1).body, QByteArray("jpegbytes"));
    QVERIFY2(parts.at(1).headers.contains("Content-Type: image/jpeg"), parts.at(1).headers);
    // A byte list has no type asked for: it goes as what it holds.
    QVERIFY2(parts.at(3).headers.contains("Content-Type: application/pdf"), parts.at(3).headers);
    QCOMPARE(parts.at(4).body, QByteArray("3"));
  }

  // A file name or field name cannot leave its quoted parameter, its header line or the part.
  void multipartNamesAreEscaped_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("quote injects a field")
        << "x\"; name=\"user_id\".txt" << QByteArray("\"x\\\"; name=\\\"user_id\\\".txt\"");
    QTest::newRow("line break injects a header")
        << "a\r\nX-Injected: 1\r\n\r\nINJECTED.jpg" << QByteArray(R"("a%0D%0AX-Injected: 1%0D%0A%0D%0AINJECTED.jpg")");
    QTest::newRow("backslash") << "C:\\dir\\pic.jpg" << QByteArray("\"C:\\\\dir\\\\pic.jpg\"");
  }
  void multipartNamesAreEscaped() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) QSKIP("the file system does not take this name");
    file.write("jpegbytes");
    file.close();
    const FormMap map{{"file", QVariant::fromValue(FileRef{path})}, {"user_id", "42"}};
    WireCapture wire;
    runTaskValue(ApiClient::instance().post(wire.url(), map, {{"Content-Type", "multipart/form-data"}}));
    const QList<WirePart> parts = wireParts(wire.requests.value(0));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).headers,
             "Content-Disposition: form-data; name=\"file\"; filename=" + written + "\r\nContent-Type: image/jpeg");
    QCOMPARE(parts.at(0).body, QByteArray("jpegbytes"));
    // The backend sees one file and the one field that was sent.
    const QJsonObject seen =
        echo(runTaskValue(ApiClient::instance().post("test/echo", map, {{"Content-Type", "multipart/form-data"}})));
    QCOMPARE(seen.value("form").toObject(), (QJsonObject{{"user_id", "42"}}));
    QCOMPARE(seen.value("files").toArray().size(), 1);
    QCOMPARE(seen.value("files").toArray().at(0).toObject().value("name").toString(), QString("file"));
  }

  // JSON bodies go out in the caller's order, whatever Qt would sort them into.
  void jsonBodiesKeepTheCallersOrder() {
    const QString tricky = QString::fromUtf8("\"quoted\" \\ \n é 😀");
    const FormMap map{{"zeta", tricky}, {"alpha", 1}, {"mid", QVariant()}, {"nested", QJsonObject{{"b", 1}, {"a", 2}}}};
    const QJsonObject seen = echo(runTaskValue(ApiClient::instance().post("test/echo", map)));
    const QByteArray body = seen.value("body").toString().toUtf8();
    QCOMPARE(objectKeysInWrittenOrder(body, {}), (QStringList{"zeta", "alpha", "mid", "nested"}));
    const QJsonObject parsed = QJsonDocument::fromJson(body).object();
    QCOMPARE(parsed.value("zeta").toString(), tricky);
    QVERIFY(parsed.value("mid").isNull());
    QCOMPARE(parsed.value("nested").toObject().value("a").toInt(), 2);
    // A nested object written in its own order.
    OrderedJsonObject inner{{"y", 1}, {"x", QJsonValue()}};
    OrderedJsonObject outer;
    outer.add("k", "v").add("inner", inner);
    QCOMPARE(outer.toJson(), QByteArray(R"({"k":"v","inner":{"y":1,"x":null}})"));
  }

  void interceptorsRunInOrder() {
    startClient({std::make_shared<Recorder>("a"), std::make_shared<Recorder>("b")});
    runTaskValue(ApiClient::instance().get("test/echo"));
    QCOMPARE(calls, (QStringList{"a.request", "b.request", "a.response", "b.response"}));
    calls.clear();
    QVERIFY_THROWS_EXCEPTION(HttpException, runTaskValue(ApiClient::instance().get("http://127.0.0.1:9/refused")));
    QCOMPARE(calls, (QStringList{"a.request", "b.request", "a.error", "b.error"}));
    calls.clear();
    runTaskValue(ApiClient::instance().get("test/echo", {}, false));
    QVERIFY(calls.isEmpty());
  }

  void sessionHeadersOnlyForASignedInUserAndOnlyToTheBackend() {
    auto seenAuth = [this](const QString& path) {
      server->clearRequests();
      runTaskValue(ApiClient::instance().getRaw(path));
      auto reqs = server->requests();
      return reqs.empty() ? QString("none")
                          : QString::fromStdString(reqs.back().header("authorization")) + "|" +
                                QString::fromStdString(reqs.back().header("x-refresh-token"));
    };
    QCOMPARE(seenAuth("test/echo"), QString("|"));  // guest
    UserProvider::onLogin(testing::someone(), AuthToken("tok-1"), RefreshToken(""));
    QCOMPARE(seenAuth("test/echo"), QString("Bearer tok-1|"));
    QCOMPARE(seenAuth(QString::fromStdString(server->ipEchoUrl()) + "?format=json"), QString("|"));
    UserProvider::onLogin(testing::someone(), AuthToken("tok-2"), RefreshToken("ref-2"));
    QCOMPARE(seenAuth("test/echo"), QString("Bearer tok-2|ref-2"));

    // A header the caller sets empty goes out empty, not left out (X-Refresh-Token without a
    // refresh token).
    server->clearRequests();
    HeaderMap headers;
    headers.set(QStringLiteral("X-Refresh-Token"), QString());
    runTaskValue(ApiClient::instance().get("test/echo", headers));
    QCOMPARE(server->requests().back().headers.count("x-refresh-token"), size_t(1));
  }

  void sessionStaysWithTheBackendAcrossRedirects() {
    devserver::Server other;  // another port: another origin
    QVERIFY(other.start());
    auto redirectTo = [this](const std::string& path, const std::string& location) {
      devserver::ReplyOverride r;
      r.status = 307;
      r.location = location;
      r.body = "{}";
      QVERIFY(server->overrideReply(path, r));
    };
    auto sessionSeenBy = [](const devserver::Server& s) {
      QStringList seen;
      for (const auto& r : s.requests())
        seen << QString::fromStdString(r.header("authorization") + r.header("x-refresh-token"));
      return seen.join(',');
    };
    redirectTo("/app/moved", server->baseUrl() + "test/echo");
    redirectTo("/app/away", other.baseUrl() + "test/echo");

    // A guest's request follows a redirect anywhere: it carries nothing.
    QVERIFY(runTaskValue(ApiClient::instance().get("app/away")).isObject());
    QCOMPARE(other.requests().size(), size_t(1));
    other.clearRequests();

    UserProvider::onLogin(testing::someone(), AuthToken("tok-r"), RefreshToken("ref-r"));
    // Within the backend the session goes along.
    QVERIFY(runTaskValue(ApiClient::instance().get("app/moved")).isObject());
    QCOMPARE(QString::fromStdString(server->requestsTo("/test/echo").back().header("authorization")),
             QString("Bearer tok-r"));
    // To another origin it is not followed, and nothing of the session gets there.
    QVERIFY_THROWS_EXCEPTION(HttpException, runTaskValue(ApiClient::instance().get("app/away")));
    QVERIFY_THROWS_EXCEPTION(HttpException, runTaskValue(ApiClient::instance().post("app/away", FormMap{{"q", "x"}})));
    QCOMPARE(sessionSeenBy(other), QString());
    QVERIFY(logContains("Redirect to another host not followed"));
    server->clearReplyOverrides();
  }

  void baseUrlIsComparedByItsParts_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("under");
    QTest::newRow("below") << "https://api.example.com:8443/v1/app/signin" << true;
    QTest::newRow("base itself") << "https://api.example.com:8443/v1/" << true;
    QTest::newRow("host upper case") << "https://API.example.com:8443/v1/x" << true;
    QTest::newRow("longer host") << "https://api.example.com.evil.org:8443/v1/x" << false;
    QTest::newRow("user info trick") << "https://api.example.com:8443@evil.org/v1/x" << false;
    QTest::newRow("other port") << "https://api.example.com:9443/v1/x" << false;
    QTest::newRow("other scheme") << "http://api.example.com:8443/v1/x" << false;
    QTest::newRow("sibling path") << "https://api.example.com:8443/v10/x" << false;
  }
  void baseUrlIsComparedByItsParts() {
    QFETCH(QString, url);
    QFETCH(bool, under);
    QCOMPARE(isUnderBaseUrl(QUrl(url), "https://api.example.com:8443/v1/"), under);
  }

  void renewedTokenIsStoredAndTheRequestRepeatedOnce() {
    UserProvider::onLogin(testing::someone(), AuthToken("stale"), RefreshToken("r"));
    server->setTokenState("stale", devserver::TokenState::renew);
    auto send = [] { return ApiClient::instance().get("test/protected"); };
    QJsonObject reply = runTaskValue(withTokenRenewal(send)).toObject();
    QVERIFY(reply.value("success").toBool());
    QCOMPARE(server->requestsTo("/test/protected").size(), size_t(2));
    const QString renewed = LocalStore::authToken()().value_or("");
    QVERIFY(!renewed.isEmpty() && renewed != "stale");
    QCOMPARE(QString::fromStdString(server->requestsTo("/test/protected").back().header("authorization")),
             "Bearer " + renewed);

    // A token in the repeated reply is stored and causes no third request.
    int sent = 0;
    auto fake = [&sent]() -> QCoro::Task<QJsonValue> {
      ++sent;
      co_return QJsonObject{{"success", true}, {"access_token", QString("t%1").arg(sent)}};
    };
    runTaskValue(withTokenRenewal(fake));
    QCOMPARE(sent, 2);
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("t2"));
  }

  void renewalRepeatsUpToItsBound_data() {
    QTest::addColumn<int>("maxRepeats");
    QTest::addColumn<int>("tokensInARow");
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("stored");
    QTest::newRow("no token: one send") << 1 << 0 << 1 << "before";
    QTest::newRow("one renewal, bound 1") << 1 << 1 << 2 << "t1";
    QTest::newRow("endless, bound 1: the second token is kept") << 1 << 99 << 2 << "t2";
    QTest::newRow("three renewals, bound 5") << 5 << 3 << 4 << "t3";
    QTest::newRow("endless, bound 5") << 5 << 99 << 6 << "t6";
  }
  void renewalRepeatsUpToItsBound() {
    QFETCH(int, maxRepeats);
    QFETCH(int, tokensInARow);
    QFETCH(int, sends);
    QFETCH(QString, stored);
    UserProvider::setAuthToken(QString("before"));
    Script script;
    for (int i = 1; i <= std::min(tokensInARow, 10); ++i) script.replies << renewal(QString("t%1").arg(i));
    script.replies << QJsonObject{{"status", true}, {"done", true}};
    if (tokensInARow > 10) script.replies.removeLast();  // every reply renews
    const TokenRenewal rule(maxRepeats);
    const QJsonObject reply = runTaskValue(withTokenRenewal(std::ref(script), rule)).toObject();
    QCOMPARE(script.sent, sends);
    QCOMPARE(LocalStore::authToken()().value_or(""), stored);
    QCOMPARE(reply.value("done").toBool(), tokensInARow <= maxRepeats);
  }

  void renewalFollowsOnlyHonouredReplies() {
    UserProvider::setAuthToken(QString("before"));
    Script script;
    script.replies = {renewal("refused", false), QJsonObject{{"status", true}}};
    const TokenRenewal rule =
        TokenRenewal(5).honouring([](const QJsonValue& r) { return r.toObject().value("status") == QJsonValue(true); });
    const QJsonObject reply = runTaskValue(withTokenRenewal(std::ref(script), rule)).toObject();
    QCOMPARE(script.sent, 1);
    QCOMPARE(reply.value("access_token").toString(), QString("refused"));
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("before"));  // a refused reply's token is not taken
  }

  void renewalWritesItsLogLineBeforeEachRepeat() {
    Script script;
    script.replies = {renewal("a"), renewal("b"), QJsonObject{{"status", true}}};
    const TokenRenewal rule = TokenRenewal(5).logging("renewal under test, repeating");
    AppLog::instance().clear();
    runTaskValue(withTokenRenewal(std::ref(script), rule));
    QCOMPARE(script.sent, 3);
    int lines = 0;
    for (const auto& r : AppLog::instance().records()) lines += r.message == "renewal under test, repeating";
    QCOMPARE(lines, 2);
  }

  void renewalSendsNothingMoreOnceItsOwnerIsGone() {
    UserProvider::setAuthToken(QString("before"));
    // The owner goes while the first request runs: its reply's token is kept, no repeat goes out.
    auto owner = std::make_unique<QObject>();
    int sent = 0;
    auto send = [&sent, &owner]() -> QCoro::Task<QJsonValue> {
      ++sent;
      return closeOwnerThenRenew(&owner);
    };
    const TokenRenewal rule = TokenRenewal(5).whileAlive(owner.get());
    runTaskValue(withTokenRenewal(send, rule));
    QCOMPARE(sent, 1);
    QCOMPARE(LocalStore::authToken()().value_or(""), QString("late"));
  }
  void rawRepliesAreReadByTheirBody() {
    UserProvider::onLogin(testing::someone(), AuthToken("stale-raw"), RefreshToken("r"));
    server->setTokenState("stale-raw", devserver::TokenState::renew);
    server->clearRequests();
    auto send = [] { return ApiClient::instance().getRaw("test/protected"); };
    const HttpResponse raw = runTaskValue(withTokenRenewal(send));
    QCOMPARE(server->requestsTo("/test/protected").size(), size_t(2));
    QVERIFY(ApiClient::_parseBody(raw).toObject().value("success").toBool());
  }

  void expiredSessionSignsTheUserOut_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("ends");
    const QString expired = QString("test/reply?type=application/json&body=" +
                                    QUrl::toPercentEncoding(R"({"success":false,"message":"Your EXPIRED Token"})"));
    QTest::newRow("expired, any case") << expired << true << true;
    QTest::newRow("not found") << QString("test/reply?type=application/json&body=" +
                                          QUrl::toPercentEncoding(R"({"success":false,"message":"Token not FOUND"})"))
                               << true << true;
    QTest::newRow("success 0 does not count")
        << QString("test/reply?type=application/json&body=" +
                   QUrl::toPercentEncoding(R"({"success":0,"message":"token not found"})"))
        << true << false;
    QTest::newRow("not json") << QString("test/reply?type=text/html&body=" +
                                         QUrl::toPercentEncoding(R"({"success":false,"message":"expired token"})"))
                              << true << false;
    QTest::newRow("guest") << expired << false << true;
  }
  void expiredSessionSignsTheUserOut() {
    QFETCH(QString, path);
    QFETCH(bool, signedIn);
    QFETCH(bool, ends);
    // The signed-in user is somewhere else than the chat; an ended session leads back there.
    reactive::RouteTable::set(
        {{QStringLiteral("/chat"), [](const reactive::RouteSettings&) { return new QWidget; }, {}, {}},
         {QStringLiteral("/elsewhere"), [](const reactive::RouteSettings&) { return new QWidget; }, {}, {}}});
    reactive::Navigator nav(0);
    nav.push(QStringLiteral("/elsewhere"));
    if (signedIn) UserProvider::onLogin(testing::someone(), AuthToken("tok"), RefreshToken("r"));
    runTaskValue(ApiClient::instance().get(path));
    QCOMPARE(UserProvider::isLoggedIn(), signedIn && !ends);
    const bool toastShown = !toasts.isEmpty();
    QCOMPARE(toastShown, signedIn && ends);
    if (toastShown)
      QCOMPARE(toasts.first(), qMakePair(QString("Your session has been expired. Please login again."), 3));
    QTRY_COMPARE(nav.currentRoute(), toastShown ? QStringLiteral("/chat") : QStringLiteral("/elsewhere"));
  }

  void requestLogMasksSecrets() {
    UserProvider::onLogin(testing::someone(), AuthToken("very-secret-token"), RefreshToken("very-secret-refresh"));
    // Posted where the reply does not repeat the request (an echo would carry the body in a text).
    runTaskValue(
        ApiClient::instance().post("test/reply?type=application/json&body=%7B%7D&otp=918273&q=ok",
                                   FormMap{{"email", "a@b.c"}, {"password", "hunter2-pass"}, {"code", "554433"}}));
    runTaskValue(ApiClient::instance().post("test/reply?body=ok", FormMap{{"password", "form-pass-9"}},
                                            {{"Content-Type", "application/x-www-form-urlencoded"}}));
    runTaskValue(ApiClient::instance().get(
        "test/reply?type=application/json&body=" +
        QUrl::toPercentEncoding(R"({"data":{"access_token":"reply-token-77","refresh_token":"reply-ref-88"}})")));
    QString all;
    for (const auto& r : AppLog::instance().records())
      if (!r.message.contains("body=%7B%22data"))  // the reply asked for in the URL itself
        all += r.title + " " + r.message + "\n";
    for (const char* secret : {"very-secret-token", "very-secret-refresh", "hunter2-pass", "554433", "918273",
                               "form-pass-9", "reply-token-77", "reply-ref-88"})
      QVERIFY2(!all.contains(secret), secret);
    QVERIFY(all.contains("HTTP Request"));
    QVERIFY(all.contains("HTTP Response"));
    QVERIFY(all.contains("a@b.c"));
  }

  void stalledServerEndsInAnError() {
    qputenv("VARNEL_HTTP_TIMEOUT_MS", "400");
    AppSettings::reload();
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(HttpException, runTaskValue(ApiClient::instance().get("test/stall?ms=10000")));
    QVERIFY(t.elapsed() < testing::scaledMs(5000, 9000));  // before the stalled reply's 10 s
    qunsetenv("VARNEL_HTTP_TIMEOUT_MS");
    AppSettings::reload();
  }

  // A reply larger than the bound, announced or not, one that trickles in for ever and one cut
  // short end in an error the caller handles; the client stops reading long before the server
  // stops sending.
  void unboundedRepliesEndInAnError_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error");
    QTest::newRow("200 MB announced") << int(HostileServer::Mode::huge) << "The reply is larger than 1048576 bytes";
    QTest::newRow("endless") << int(HostileServer::Mode::endless) << "The reply is larger than 1048576 bytes";
    QTest::newRow("one byte at a time") << int(HostileServer::Mode::trickle) << "The request took longer than 1.5 s";
    QTest::newRow("shorter than announced") << int(HostileServer::Mode::cutShort) << "closed";
  }
  void unboundedRepliesEndInAnError() {
    QFETCH(int, mode);
    QFETCH(QString, error);
    qputenv("VARNEL_HTTP_MAX_REPLY_BYTES", "1048576");
    qputenv("VARNEL_HTTP_DEADLINE_MS", "1500");
    AppSettings::reload();
    const auto restore = qScopeGuard([] {
      qunsetenv("VARNEL_HTTP_MAX_REPLY_BYTES");
      qunsetenv("VARNEL_HTTP_DEADLINE_MS");
      AppSettings::reload();
    });
    const bool trickle = HostileServer::Mode(mode) == HostileServer::Mode::trickle;
    const bool small = trickle || HostileServer::Mode(mode) == HostileServer::Mode::cutShort;
    HostileServer hostile(HostileServer::Mode(mode), small ? 200'000 : 200LL << 20);
    QElapsedTimer t;
    t.start();
    QString caught;
    try {
      runTaskValue(ApiClient::instance().get(hostile.url()));
    } catch (const HttpException& e) {
      caught = QString::fromUtf8(e.what());
    }
    QVERIFY2(caught.contains(error), qPrintable(caught));
    QVERIFY(logContains(caught));  // the interceptors saw it as the failure it is
    QVERIFY2(hostile.written < (32 << 20), qPrintable(QString::number(hostile.written)));
    QVERIFY(t.elapsed() < testing::scaledMs(10000, 45000));
  }

  // The log keeps a bounded excerpt of a body, masked, whatever its size.
  void logKeepsAMaskedExcerpt_data() {
    QTest::addColumn<int>("filler");
    QTest::newRow("small") << 100;
    QTest::newRow("parsed, cut") << 20'000;
    QTest::newRow("large, not parsed") << 3'000'000;
  }
  void logKeepsAMaskedExcerpt() {
    QFETCH(int, filler);
    const QByteArray body =
        "{\"access_token\":\"tok-\\\"secret-1\",\"data\":{\"refresh_token\":\"ref-secret-2\",\"text\":\"" +
        QByteArray(filler, 'x') + "\"},\"password\":\"late-secret-3\"}";
    devserver::ReplyOverride big;
    big.body = body.toStdString();
    QVERIFY(server->overrideReply("/test/big", big));
    const QJsonValue reply = runTaskValue(ApiClient::instance().get("test/big"));
    QCOMPARE(reply.toObject().value("data").toObject().value("text").toString().size(), filler);
    QString logged;
    for (const auto& r : AppLog::instance().records())
      if (r.message.startsWith("Response Body: ")) logged = r.message;
    QVERIFY(!logged.isEmpty());
    QVERIFY(logged.size() < LogMasking::kExcerptChars + 100);
    for (const char* secret : {"secret-1", "secret-2", "secret-3"}) QVERIFY2(!logged.contains(secret), secret);
    QVERIFY(logged.contains(LogMasking::kMask));
    QCOMPARE(logged.contains("bytes in all"), body.size() > LogMasking::kExcerptChars);
    server->clearReplyOverrides();
  }

  void repliesAreDecoded() {
    const QString text = QString::fromUtf8("Grüße ✓");
    auto at = [](const QString& type, const QString& body) {
      return "test/reply?type=" + QUrl::toPercentEncoding(type) + "&body=" + QUrl::toPercentEncoding(body);
    };
    QCOMPARE(runTaskValue(ApiClient::instance().get(at("text/plain", text))).toString(), text);
    QCOMPARE(runTaskValue(ApiClient::instance().get(at("text/html", "<b>x</b>"))).toString(), QString("<b>x</b>"));
    QCOMPARE(runTaskValue(ApiClient::instance().get(at("application/json", "[1,2]"))).toArray().size(), 2);
    QVERIFY(runTaskValue(ApiClient::instance().get(at("application/json", ""))).isUndefined());
    bool parserCalled = false;
    auto parsed =
        runTaskValue(ApiClient::instance().get<int>(at("application/json", ""), [&parserCalled](const QJsonValue&) {
          parserCalled = true;
          return 1;
        }));
    QVERIFY(!parsed && !parserCalled);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             runTaskValue(ApiClient::instance().get(at("application/json", "{broken"))));
  }

  void publicIpIsStored() {
    server->setPublicIp("198.51.100.23");
    UserProvider::onLogin(testing::someone(), AuthToken("tok"), RefreshToken("r"));
    QCOMPARE(runTaskValue(AuthRepository::getPublicIpAddress()).value_or(""), QString("198.51.100.23"));
    QCOMPARE(LocalStore::ipAddress()().value_or(""), QString("198.51.100.23"));
  }

  void downloadsOfferASafeName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<int>("kind");
    QTest::newRow("bare") << "report"
                          << "pdf"
                          << "report.pdf" << int(plugins::FileKind::pdf);
    QTest::newRow("already there") << "report.pdf"
                                   << "pdf"
                                   << "report.pdf" << int(plugins::FileKind::pdf);
    QTest::newRow("upper case") << "NOTES"
                                << "DOCX"
                                << "NOTES.DOCX" << int(plugins::FileKind::word);
    QTest::newRow("path tricks") << "../../etc/passwd"
                                 << "txt"
                                 << "._._etc_passwd.txt" << int(plugins::FileKind::text);
  }
  void downloadsOfferASafeName() {
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    QFETCH(QString, suggested);
    QFETCH(int, kind);
    auto saver = std::make_shared<testing::FakeFileSaver>();
    plugins::FileSaver::setInstance(saver);
    testing::runTask(ApiClient::instance().downloadAndSaveFile("test/reply?type=application/octet-stream&body=abc",
                                                               fileName, extension));
    QCOMPARE(saver->saved.size(), 1);
    QVERIFY2(!saver->saved[0].name.contains('/') && !saver->saved[0].name.contains(".."),
             qPrintable(saver->saved[0].name));
    QCOMPARE(saver->saved[0].name, plugins::sanitizeFileName(suggested));
    QCOMPARE(saver->saved[0].kind, kind);
    QCOMPARE(saver->saved[0].bytes, QByteArray("abc"));
    QCOMPARE(toasts.first().first, QString("Downloading now..."));
    QCOMPARE(toasts.last(), qMakePair(QString("Saved"), 1));
  }

  // The user hears how the save ended: nothing when they cancelled, the reason when it failed.
  void downloadSaysHowTheSaveEnded_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("lastToast");
    QTest::addColumn<int>("kind");
    QTest::newRow("cancelled") << int(testing::FakeFileSaver::Answer::cancel) << "Downloading now..." << 3;
    QTest::newRow("write failed") << int(testing::FakeFileSaver::Answer::fail)
                                  << "Could not save the file: Permission denied" << 2;
  }
  void downloadSaysHowTheSaveEnded() {
    QFETCH(int, answer);
    QFETCH(QString, lastToast);
    QFETCH(int, kind);
    auto saver = std::make_shared<testing::FakeFileSaver>();
    saver->answer = testing::FakeFileSaver::Answer(answer);
    plugins::FileSaver::setInstance(saver);
    testing::runTask(ApiClient::instance().downloadAndSaveFile("test/reply?type=text/plain&body=abc", "x", "txt"));
    QCOMPARE(toasts.last(), qMakePair(lastToast, kind));
  }

  void failedDownloadSavesNothing() {
    auto saver = std::make_shared<testing::FakeFileSaver>();
    plugins::FileSaver::setInstance(saver);
    testing::runTask(
        ApiClient::instance().downloadAndSaveFile("test/reply?status=404&type=text/plain&body=gone", "x", "pdf"));
    QVERIFY(saver->saved.isEmpty());
    QVERIFY(logContains("Failed to download file: gone"));
    QCOMPARE(toasts.last(), qMakePair(QString("Cannot download the file at the moment"), 2));
  }
};

QTEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
