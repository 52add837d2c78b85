// A test's side of an HTTP exchange with devserver (or any local server): a waiting client, a raw
// socket exchange that shows chunks and dropped connections, and the parser of the streamed
// answer's events as the client reads them.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace devserver {
class Server;
}

namespace testing {

inline constexpr int kHttpWaitMs = 15'000;  // generous bound for "does not hang"

struct HttpReply {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QByteArray contentType;
  QJsonObject json;  // the body as a JSON object, empty when it is none
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
using Fields = QList<QPair<QString, QString>>;

// Every call waits for its reply (at most kHttpWaitMs) on a nested event loop. Paths are taken
// relative to `baseUrl`, addresses as they stand.
class HttpClient {
 public:
  explicit HttpClient(QString baseUrl = {});

  QString url(const QString& path) const { return baseUrl_ + path; }
  QNetworkAccessManager& manager() { return manager_; }

  static QNetworkRequest request(const QString& address, const HttpHeaders& headers = {});
  // Waits for `reply` to finish, reads it and deletes it later.
  HttpReply finish(QNetworkReply* reply);

  HttpReply get(const QString& address, const HttpHeaders& headers = {});
  HttpReply post(const QString& address, const QByteArray& body, const QByteArray& contentType,
                 const HttpHeaders& headers = {});
  // A url-encoded form to baseUrl + path, with a bearer token when `bearer` is not empty.
  HttpReply postForm(const QString& path, const Fields& fields, const QByteArray& bearer = {});
  // A multipart form to baseUrl + path; each of `files` (field name, file name) is a small JPEG part.
  HttpReply postMultipart(const QString& path, const Fields& fields, const QByteArray& bearer = {},
                          const QList<QPair<QString, QString>>& files = {});
  // Signs in with the client's own sign-in form (multipart, platform "windows"); the session's
  // access token, empty when refused.
  QByteArray signIn(const QString& email, const QString& password);

 private:
  QString baseUrl_;
  QNetworkAccessManager manager_;
};

// One event as the client's line protocol yields it: "event: NAME" sets the name, each
// "data: DATA" line is one event; lines end in LF, CRLF or CR.
struct StreamEvent {
  QString name;
  QString data;
};

QList<StreamEvent> parseEvents(const QByteArray& body);
QStringList eventNames(const QList<StreamEvent>& events);
// The data of a "message" (and of the other HTML events) is a JSON string; its text.
QString jsonStringValue(const QString& data, bool* ok);

// The chat history's clock of every test's devserver: the real time, moved to run from noon (UTC)
// of the day the program started in. The demo threads are dated when a server starts and bucketed
// by the day of each request; on this clock a run that straddles midnight finds them in the same
// buckets all the same.
std::function<long long()> historyClock();

// Starts `server`, a devserver of its own on a free port (on historyClock()), and points `http` at
// it: the set-up of devserver's own tests. False when the server did not start.
bool startDevserver(std::unique_ptr<devserver::Server>& server, std::unique_ptr<HttpClient>& http);

// A raw HTTP/1.1 exchange on a socket of our own, so that the chunks of a chunked body, the
// closing chunk and a dropped connection can be seen as they are.
class RawHttp {
 public:
  bool send(int port, const QByteArray& request) {
    socket_.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (!socket_.waitForConnected(kHttpWaitMs)) return false;
    socket_.write(request);
    return socket_.waitForBytesWritten(kHttpWaitMs);
  }

  bool get(int port, const QByteArray& target, const QByteArray& extraHeaders = {}) {
    return send(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n" + extraHeaders +
                          "Connection: close\r\n\r\n");
  }

  // Reads until `done` holds, the body is complete, the peer closes, or the time is up.
  void readUntil(const std::function<bool()>& done, int timeoutMs = kHttpWaitMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      parse();
      if (complete || closed || (done && done())) return;
      const int left = timeoutMs - static_cast<int>(timer.elapsed());
      if (left <= 0) return;
      if (!socket_.waitForReadyRead(left)) {
        buffer_ += socket_.readAll();
        parse();
        if (socket_.state() != QAbstractSocket::ConnectedState) closed = true;
        if (!closed && timer.elapsed() < timeoutMs) continue;
        return;
      }
      buffer_ += socket_.readAll();
    }
  }

  void readToEnd(int timeoutMs = kHttpWaitMs) { readUntil({}, timeoutMs); }

  bool waitClosed(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!closed && timer.elapsed() < timeoutMs) {
      readUntil({}, static_cast<int>(timeoutMs - timer.elapsed()));
    }
    return closed;
  }

  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& line : headerBlock.split('\n')) {
      const int colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
        return line.mid(colon + 1).trimmed();
      }
    }
    return {};
  }
  bool hasHeader(const QByteArray& name) const {
    for (const QByteArray& line : headerBlock.split('\n')) {
      const int colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return true;
    }
    return false;
  }

  int status = 0;
  QByteArray headerBlock;
  QList<QByteArray> chunks;
  QByteArray body;
  bool complete = false;  // the closing chunk (or the whole Content-Length) arrived
  bool closed = false;    // the server closed the connection

 private:
  void parse() {
    if (headerBlock.isEmpty()) {
      const int end = buffer_.indexOf("\r\n\r\n");
      if (end < 0) return;
      headerBlock = buffer_.left(end);
      buffer_.remove(0, end + 4);
      status = headerBlock.split(' ').value(1).toInt();
      chunked_ = header("transfer-encoding").toLower().contains("chunked");
      length_ = header("content-length").toLongLong();
    }
    if (!chunked_) {
      body += buffer_;
      buffer_.clear();
      if (body.size() >= length_) complete = true;
      return;
    }
    for (;;) {
      const int lineEnd = buffer_.indexOf("\r\n");
      if (lineEnd < 0) return;
      bool ok = false;
      const qsizetype size = buffer_.left(lineEnd).toLongLong(&ok, 16);
      if (!ok) return;
      if (size == 0) {
        complete = true;
        return;
      }
      if (buffer_.size() < lineEnd + 2 + size + 2) return;
      const QByteArray chunk = buffer_.mid(lineEnd + 2, size);
      chunks << chunk;
      body += chunk;
      buffer_.remove(0, lineEnd + 2 + size + 2);
    }
  }

  QTcpSocket socket_;
  QByteArray buffer_;
  bool chunked_ = false;
  qint64 length_ = 0;
};

}  // namespace testing
