/*
 * Obtains OAuth tokens for a desktop application through the user's browser. run() opens a
 * LoopbackListener, builds a consent address that names its port, hands it to the prompt, and
 * waits for the browser to be redirected back. It then checks the state, exchanges the code for
 * tokens and answers the browser, whose request stays unanswered until the outcome is known. One
 * time budget covers the consent and the exchange. The state ties the redirect to this run; the
 * verifier, sent only with the exchange, ties that exchange to the consent request that carried
 * its hash.
 */
#include "platform/oauth/installed_app_flow.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <chrono>
#include <memory>

#include "platform/oauth/jwt.h"

namespace oauth {

namespace {

constexpr qsizetype kMaxRequestBytes = 16 * 1024;

QByteArray randomBytes(int count) {
  QByteArray bytes(count, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return bytes;
}

QByteArray page(const QString& title, const QStringList& lines) {
  QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>")
                     .arg(title.toHtmlEscaped());
  for (const QString& line : lines) html += QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped());
  return (html + QStringLiteral("</body></html>")).toUtf8();
}

QByteArray successPage() {
  return page(QStringLiteral("Authorization successful."),
              {QStringLiteral("Application has successfully obtained access credentials"),
               QStringLiteral("This window can be closed now.")});
}

QByteArray failurePage() {
  return page(QStringLiteral("Authorization failed."),
              {QStringLiteral("The application could not obtain access credentials."),
               QStringLiteral("This window can be closed now.")});
}

// key=value pairs, every reserved character percent-encoded ('+' included, which a form reads as a space).
QByteArray formEncode(const QList<std::pair<QString, QString>>& fields) {
  // A value "a+b c" is sent as "a%2Bb%20c", so it reads the same by form and by URL rules.
  QByteArray out;
  for (const auto& [k, v] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
  }
  return out;
}

}  // namespace

QString makeCodeVerifier() { return QString::fromLatin1(base64Url(randomBytes(32))); }

// The hash is over the verifier's text as sent to the provider, not over the 32 random bytes
// behind it; the provider repeats the same computation to compare.
QString codeChallengeS256(const QString& verifier) {
  return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

QString makeState() { return QString::fromLatin1(base64Url(randomBytes(16))); }

// The one-shot loopback listener: the first complete request on any connection from the loopback
// interface is taken, the listener stops at once and every other connection is dropped.
class LoopbackListener : public QObject {
  Q_OBJECT
 public:
  LoopbackListener() { connect(&server_, &QTcpServer::newConnection, this, &LoopbackListener::accept); }
  // Covers a run that ends by an exception after a request was taken: the browser still gets a
  // page. After an answer nothing more is sent, as client_ is already null.
  ~LoopbackListener() override { respond(500, failurePage()); }

  // Port 0 lets the system pick a free one, so port() is meaningful only after this succeeds.
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  quint16 port() const { return server_.serverPort(); }
  bool isListening() const { return server_.isListening(); }
  bool hasRequest() const { return taken_; }
  const QByteArray& method() const { return method_; }
  const QByteArray& target() const { return target_; }

  // Answers the request taken (once) and lets its connection close after the reply is written.
  void respond(int status, const QByteArray& body) {
    server_.close();
    // Null when no request was taken, when it was already answered, or when its socket is gone.
    if (!client_) return;
    QTcpSocket* socket = client_;
    client_ = nullptr;
    const QByteArray reason = status == 200 ? "OK" : "Internal Server Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close"
                      "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    // The socket is a child of the server and would die with the listener, perhaps before the
    // reply is written; without a parent it outlives both.
    socket->setParent(nullptr);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Frees the socket when the peer never closes or had already gone, cases in which disconnected
    // may not come.
    QTimer::singleShot(5000, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
  }
  // Stops listening and drops a request that was not answered.
  void close() { respond(500, failurePage()); }

 signals:
  void requestTaken();

 private:
  void accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      if (taken_ || !socket->peerAddress().isLoopback()) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
      connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        buffers_.remove(socket);
        if (socket != client_) socket->deleteLater();
      });
    }
  }

  void read(QTcpSocket* socket) {
    if (taken_) return;
    QByteArray& buffer = buffers_[socket];
    // Pieces are gathered per connection until the blank line that ends the header; a body is not
    // waited for.
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0 && buffer.size() <= kMaxRequestBytes) return;
    // A request that is too long or malformed is taken as well, with method_ left empty, so run()
    // fails at its GET check instead of waiting on.
    taken_ = true;
    client_ = socket;
    if (end >= 0 && end <= kMaxRequestBytes) {
      const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
      if (line.size() == 3 && line[2].startsWith("HTTP/")) {
        method_ = line[0];
        target_ = line[1];
      }
    }
    // Ends the life of buffer, a reference into this hash, so the parsing has to come first.
    buffers_.clear();
    server_.close();
    // Every other connection is dropped: only the first request is served.
    for (QTcpSocket* other : findChildren<QTcpSocket*>())
      if (other != socket) other->abort();
    // Sent last, as the waiting run() reads method_ and target_ once it resumes.
    emit requestTaken();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  QPointer<QTcpSocket> client_;
  // Stays true after the answer: a listener serves one request in its life.
  bool taken_ = false;
  QByteArray method_;
  QByteArray target_;
};

QCoro::Task<OAuthTokens> InstalledAppFlow::run(InstalledAppConfig config, ConsentPrompt prompt) {
  auto listener = std::make_unique<LoopbackListener>();
  if (!listener->listen()) throw OAuthError("could not listen on the loopback interface");
  QElapsedTimer clock;
  clock.start();
  // What is left of timeoutMs, never below 0. With 60000 allowed and 45000 spent on the consent,
  // the exchange gets 15000.
  auto remaining = [&clock, &config] { return std::max<qint64>(0, config.timeoutMs - clock.elapsed()); };

  // The provider compares the redirect address of the exchange with the one in the consent
  // request, so both use this same string.
  const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(listener->port());
  const QString state = makeState();
  const QString verifier = makeCodeVerifier();
  QUrl consent = config.authorizationUrl;
  QByteArray query = consent.query(QUrl::FullyEncoded).toLatin1();
  if (!query.isEmpty()) query += '&';
  query += formEncode({{QStringLiteral("client_id"), config.clientId},
                       {QStringLiteral("response_type"), QStringLiteral("code")},
                       {QStringLiteral("redirect_uri"), redirectUri},
                       {QStringLiteral("scope"), config.scopes.join(QLatin1Char(' '))},
                       {QStringLiteral("code_challenge"), codeChallengeS256(verifier)},
                       {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                       {QStringLiteral("state"), state}});
  consent.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  prompt(consent);

  // The request may already be in if prompt() ran an event loop; its signal would then have been
  // missed and the wait would run to the timeout.
  if (!listener->hasRequest()) {
    const auto taken = co_await qCoro(listener.get(), &LoopbackListener::requestTaken,
                                      std::chrono::milliseconds(std::max<qint64>(1, remaining())));
    if (!taken && !listener->hasRequest()) throw OAuthError("the consent was not finished in time");
  }
  // Answers the browser with the failure page and returns the exception; the caller does the
  // throwing.
  auto fail = [&listener](const char* why) {
    listener->close();
    return OAuthError(why);
  };
  if (listener->method() != "GET") throw fail("the browser's request is not a GET");
  const QUrlQuery answer(QUrl::fromEncoded("http://127.0.0.1" + listener->target()).query());
  // Compared before error and code are read, so neither is acted on when the request does not
  // carry this run's state.
  if (answer.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state)
    throw fail("the browser's request carries a wrong state");
  if (answer.hasQueryItem(QStringLiteral("error"))) throw fail("the consent was refused");
  const QString code = answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  if (code.isEmpty()) throw fail("the browser's request carries no code");

  // Both are deleted later: this task resumes, and may end, inside the reply's finished signal.
  std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> nam(
      new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); });
  QNetworkRequest request(config.tokenUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  request.setRawHeader("Accept", "application/json");
  // At least 1, because a transfer timeout of 0 means none at all.
  request.setTransferTimeout(int(std::max<qint64>(1, remaining())));
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
      nam->post(request, formEncode({{QStringLiteral("client_id"), config.clientId},
                                     {QStringLiteral("client_secret"), config.clientSecret},
                                     {QStringLiteral("code"), code},
                                     {QStringLiteral("code_verifier"), verifier},
                                     {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                     {QStringLiteral("redirect_uri"), redirectUri}})),
      [](QNetworkReply* r) { r->deleteLater(); });
  // The time limit holds for the exchange too, however slowly the provider answers.
  QTimer::singleShot(int(std::max<qint64>(1, remaining())), reply.get(), &QNetworkReply::abort);
  // The abort above finishes the reply with an error, so this wait ends at the deadline and the
  // exchange counts as failed.
  co_await reply.get();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status != 200) throw fail("the code exchange failed");
  const QJsonObject tokens = QJsonDocument::fromJson(reply->readAll()).object();
  const QJsonValue scope = tokens.value(QStringLiteral("scope"));
  const QJsonValue access = tokens.value(QStringLiteral("access_token"));
  // An empty scope string passes, a missing one does not; the ID and refresh tokens are optional
  // and become empty strings.
  if (!scope.isString()) throw fail("the token reply carries no scope");
  if (!access.isString() || access.toString().isEmpty()) throw fail("the token reply carries no access token");
  OAuthTokens out;
  out.accessToken = access.toString();
  out.idToken = tokens.value(QStringLiteral("id_token")).toString();
  out.refreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
  out.scopes = scope.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Sent only after the tokens are checked, so the browser does not show success for an exchange
  // that failed.
  listener->respond(200, successPage());
  co_return out;
}

}  // namespace oauth

#include "installed_app_flow.moc"
