/*
 * Runs HTTP exchanges for tests as blocking calls: requests go out through one network manager,
 * and finish() waits for each reply, copies it into a plain HttpReply and disposes of it. Sign-in
 * is a multipart post read for its token. The free functions start a devserver with a client bound
 * to it, and turn the text of a streamed answer into events.
 */
#include "tests/support/http_client.h"

#include "devserver/src/server.h"

#include <QDateTime>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrl>

namespace testing {

HttpClient::HttpClient(QString baseUrl) : baseUrl_(std::move(baseUrl)) {}

QNetworkRequest HttpClient::request(const QString& address, const HttpHeaders& headers) {
  QNetworkRequest req{QUrl(address)};
  for (const auto& [name, value] : headers) req.setRawHeader(name, value);
  return req;
}

// Waits only for a reply still running: one that has already finished emits no second signal, so
// the spy would sit out the whole time limit. A reply without an HTTP answer, such as a refused
// connection, gives status 0, and a body that is not a JSON object leaves `json` empty.
HttpReply HttpClient::finish(QNetworkReply* reply) {
  if (!reply->isFinished()) {
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(kHttpWaitMs);
  }
  HttpReply r;
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  r.error = reply->error();
  r.body = reply->readAll();
  r.contentType = reply->rawHeader("Content-Type");
  r.json = QJsonDocument::fromJson(r.body).object();
  reply->deleteLater();
  return r;
}

HttpReply HttpClient::get(const QString& address, const HttpHeaders& headers) {
  return finish(manager_.get(request(address, headers)));
}

HttpReply HttpClient::post(const QString& address, const QByteArray& body, const QByteArray& contentType,
                           const HttpHeaders& headers) {
  QNetworkRequest req = request(address, headers);
  if (!contentType.isEmpty()) req.setRawHeader("Content-Type", contentType);
  return finish(manager_.post(req, body));
}

// Keys and values are percent-encoded before joining, so a separator inside a value cannot split a
// field: ("q", "a&b") becomes q=a%26b. The path is appended to the base URL as plain text, so one
// of the two has to bring the slash.
HttpReply HttpClient::postForm(const QString& path, const Fields& fields, const QByteArray& bearer) {
  QByteArray body;
  for (const auto& [key, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  HttpHeaders headers;
  if (!bearer.isEmpty()) headers << qMakePair(QByteArray("Authorization"), "Bearer " + bearer);
  return post(url(path), body, "application/x-www-form-urlencoded", headers);
}

HttpReply HttpClient::postMultipart(const QString& path, const Fields& fields, const QByteArray& bearer,
                                    const QList<QPair<QString, QString>>& files) {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [key, value] : fields) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + key + "\"");
    part.setBody(value.toUtf8());
    multi->append(part);
  }
  for (const auto& [key, fileName] : files) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"" + key + "\"; filename=\"" + fileName + "\"");
    part.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
    part.setBody(QByteArray("\xFF\xD8\xFF\xE0 fake jpeg bytes", 21));
    multi->append(part);
  }
  QNetworkRequest req{QUrl(url(path))};
  if (!bearer.isEmpty()) req.setRawHeader("Authorization", "Bearer " + bearer);
  QNetworkReply* reply = manager_.post(req, multi);
  // The manager reads the parts while sending, so they must live as long as the reply; as its
  // child they go when finish() has it deleted.
  multi->setParent(reply);
  return finish(reply);
}

QByteArray HttpClient::signIn(const QString& email, const QString& password) {
  const HttpReply r = postMultipart("app/signin", {{"email", email}, {"password", password}, {"platform", "windows"}});
  return r.json.value("data").toObject().value("access_token").toString().toUtf8();
}

// The shift is worked out once, on the first call, and shared by every clock returned afterwards.
// A first call at 23:50 UTC is 85800 s into the day, so the shift is 43200 - 85800 = -42600 s: the
// clock reads 12:00 then, and 12:20 twenty minutes later, still on the same day.
std::function<long long()> historyClock() {
  constexpr long long kDay = 24 * 60 * 60;
  static const long long started = QDateTime::currentSecsSinceEpoch();
  static const long long shift = kDay / 2 - started % kDay;
  return [] { return QDateTime::currentSecsSinceEpoch() + shift; };
}

bool startDevserver(std::unique_ptr<devserver::Server>& server, std::unique_ptr<HttpClient>& http) {
  devserver::Server::Options options;
  options.clock = historyClock();
  server = std::make_unique<devserver::Server>(options);
  // The client is made only after a successful start, since it needs the running server's address;
  // on failure `http` keeps what it held.
  if (!server->start()) return false;
  http = std::make_unique<HttpClient>(QString::fromStdString(server->baseUrl()));
  return true;
}

// A name stays in force until the next "event:" line, as blank lines do not reset it: two data
// lines under one name give two events. Data before any name, or empty after "data: ", is dropped.
// Without the space after the colon the whole line is taken, so "data:x" yields "data:x".
QList<StreamEvent> parseEvents(const QByteArray& body) {
  QString text = QString::fromUtf8(body);
  text.replace("\r\n", "\n").replace('\r', '\n');
  QList<StreamEvent> events;
  QString name;
  for (const QString& line : text.split('\n')) {
    if (line.startsWith("event:")) {
      name = line.startsWith("event: ") ? line.mid(7) : line;
    } else if (line.startsWith("data:")) {
      const QString data = line.startsWith("data: ") ? line.mid(6) : line;
      if (!name.isEmpty() && !data.isEmpty()) events.append({name, data});
    }
  }
  return events;
}

QStringList eventNames(const QList<StreamEvent>& events) {
  QStringList names;
  for (const auto& e : events) names << e.name;
  return names;
}

QString jsonStringValue(const QString& data, bool* ok) {
  QJsonParseError error;
  // QJsonDocument parses only an object or array at the top level, hence the brackets: "hi" with
  // its quotes is read as ["hi"]. Two values separated by a comma would parse too, which the size
  // check rejects.
  const auto doc = QJsonDocument::fromJson(("[" + data + "]").toUtf8(), &error);
  *ok = error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1 &&
        doc.array().at(0).isString();
  return *ok ? doc.array().at(0).toString() : QString();
}

}  // namespace testing
