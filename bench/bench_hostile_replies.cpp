// The backend client against replies no backend should send, served from a thread of their own:
// 200 MB announced, 200 MB without a length (chunked, as an endless reply looks), and a JSON reply
// just under the size bound that is parsed and logged. For each: how it ended, the time it took,
// the longest step of the UI thread (a 5 ms timer's longest gap) and the peak memory.
// Run offscreen: QT_QPA_PLATFORM=offscreen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdio>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "bench/support/bench_support.h"

namespace {

// Measures how the client copes with oversized replies. For each kind, main starts a server
// thread, waits for its port, fetches one address through ApiClient while a meter watches the UI
// thread, prints the outcome and joins the thread. The server's sockets live wholly in its own
// thread; the two threads share only the atomic port and ready flag.
enum class Kind { announced, chunked, json };

// Serves `kind` to every connection, on its own thread.
class Hostile : public QThread {
 public:
  explicit Hostile(Kind kind) : kind_(kind) {}
  // Written by the server thread and read by main; 0 until the server listens.
  std::atomic<int> port = 0;

 protected:
  void run() override {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    port = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        // One reply per connection: once the blank line ending the request's head is seen, later
        // input is ignored.
        if (s->property("answered").toBool() || !s->readAll().contains("\r\n\r\n")) return;
        s->setProperty("answered", true);
        // The JSON stays 1,024 bytes under the client's bound; the other kinds send 209,715,200
        // bytes, exactly 3,200 pieces of 64 KiB.
        const qint64 total = kind_ == Kind::json ? (AppSettings::httpMaxReplyBytes() - 1024) : (200LL << 20);
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        head += kind_ == Kind::chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                       : "Content-Length: " + QByteArray::number(total) + "\r\n";
        s->write(head + "\r\n");
        // Shared, because the count must outlive this handler: `more` keeps it between calls.
        auto sent = std::make_shared<qint64>(0);
        auto more = [this, s, sent, total] {
          // Tops up only while less than 1 MiB waits unsent, and bytesWritten calls it again. The
          // server shares the client's process, so queueing the whole body would swell the
          // measured memory.
          while (s->bytesToWrite() < (1 << 20) && *sent < total) {
            QByteArray piece;
            if (kind_ == Kind::json) {
              // "[" then items, each followed by a comma, then a last item and "]", `total` in all.
              static const QByteArray item = R"({"id":12345,"token":"t-0123456789","text":"some words here"},)";
              const QByteArray last = R"({"id":0}])";
              if (*sent == 0) piece = "[";
              while (piece.size() < 60000 && *sent + piece.size() + item.size() + last.size() <= total) piece += item;
              // Reached when no further item fits before the ending. With a total of 200, "[" and
              // three 61-byte items make 184, then 7 spaces and the 9-byte ending give exactly
              // 200. Spaces after a comma are valid JSON, and the padding cannot be negative,
              // since an item is added only if the ending still fits.
              if (*sent + piece.size() + item.size() + last.size() > total) {
                piece += QByteArray(total - *sent - piece.size() - last.size(), ' ') + last;
              }
            } else {
              piece = QByteArray(64 * 1024, ' ');
            }
            *sent += piece.size();
            // A chunk is its size in hexadecimal, then its data: 65,536 bytes are announced as
            // "10000". No closing zero-size chunk follows, so the reply never declares its end.
            s->write(kind_ == Kind::chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
            if (kind_ == Kind::json && piece.endsWith("]")) return;
          }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
      });
    });
    // Set after the connection handler is in place, which a nonzero port alone would not tell.
    ready_ = true;
    exec();
  }

 public:
  bool ready() const { return ready_; }

 private:
  Kind kind_;
  std::atomic<bool> ready_ = false;
};

// A reply the client refuses with an exception becomes the outcome's text, so the run goes on.
// `url` is taken by value to survive the suspension; `outcome` must outlive the task. A value that
// is no array counts 0 items.
QCoro::Task<> fetch(QString url, QString* outcome) {
  try {
    const QJsonValue v = co_await ApiClient::instance().get(url);
    *outcome = QStringLiteral("decoded, %1 items").arg(v.toArray().size());
  } catch (const std::exception& e) {
    *outcome = QString::fromUtf8(e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir data;
  qputenv("VARNEL_DATA_DIR", data.path().toUtf8());
  qputenv("VARNEL_SECRET_STORE", "memory");
  QCoreApplication app(argc, argv);
  AppSettings::reload();
  initLogger();
  QCoro::waitFor(_Store::init());
  UserProvider::loadUser();
  ApiClient::initialize({{"Accept", "application/json"}},
                        {std::make_shared<AuthInterceptor>(), std::make_shared<LoggingInterceptor>()});
  const struct {
    Kind kind;
    const char* name;
  } cases[] = {{Kind::announced, "200 MB announced"},
               {Kind::chunked, "200 MB chunked, no length"},
               {Kind::json, "JSON just under the size bound"}};
  for (const auto& c : cases) {
    Hostile server(c.kind);
    server.start();
    bench::waitUntil([&] { return server.ready() && server.port; }, 5000);
    bench::LoopMeter meter(5);
    meter.start();
    QString outcome;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // Kept in a named variable because the coroutine reaches its captures through the closure,
    // which must live until it ends.
    auto run = [&]() -> QCoro::Task<> {
      co_await fetch(QStringLiteral("http://127.0.0.1:%1/x").arg(server.port.load()), &outcome);
      done = true;
    };
    auto task = run();
    bench::waitUntil([&] { return done; }, 120000);
    meter.stop();
    std::printf("%s: %s in %.0f ms; longest UI step %.1f ms; peak memory %.0f MB\n", c.name, qPrintable(outcome),
                clock.nsecsElapsed() / 1e6, meter.longestGapMs(), meter.peakMb());
    // Emptied so that one reply's log entries do not weigh on the next case's peak.
    AppLog::instance().clear();
    server.quit();
    // The thread must have finished before `server` is destroyed at the end of this pass.
    server.wait();
  }
  // There are no goals here, so a refused reply is a printed result and not a failure.
  return 0;
}
