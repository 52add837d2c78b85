#include "platform/plugins/single_instance/single_instance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStringDecoder>
#include <memory>

namespace plugins {
namespace {
// How often the guard checks that its listener is still up (it closes itself when accepting
// fails, for instance when the process runs out of descriptors).
constexpr std::chrono::milliseconds kWatchInterval{500};
}  // namespace

SingleInstance::SingleInstance(QString pipeName, QObject* parent) : QObject(parent), name_(std::move(pipeName)) {
  watchdog_.setInterval(kWatchInterval);
  connect(&watchdog_, &QTimer::timeout, this, &SingleInstance::ensureListening);
  clock_.start();
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::claim() {
  {
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(300)) {
      probe.disconnectFromServer();
      return false;
    }
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
  listen();  // without the listener the run goes on unguarded; the watchdog keeps trying
  watchdog_.start();
  return true;
}

bool SingleInstance::listen() {
  if (server_->listen(name_)) return true;
  // A stale socket file of a crashed run, or our own listener that went down: nobody answers
  // on it, so take it over.
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

void SingleInstance::ensureListening() {
  if (server_ && !server_->isListening()) listen();
}

bool SingleInstance::sendToRunning(const QStringList& arguments, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
  socket.write(message);
  bool ok = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return ok;
}

void SingleInstance::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Over the cap one connection goes, so idle or hostile clients cannot use up descriptors;
    // the newcomer may be the hand-over a second start is making.
    if (live_.size() >= kMaxLiveConnections) evictQuietest();
    live_.insert(socket, Peer{clock_.elapsed(), false});
    connect(socket, &QObject::destroyed, this, [this, socket] { live_.remove(socket); });
    auto buffer = std::make_shared<QByteArray>();
    auto drop = [socket, buffer] {
      buffer->clear();
      socket->abort();
      socket->deleteLater();
    };
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, drop);
    idle->start(idleTimeout_);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, idle, drop] {
      idle->start();  // the connection is alive: the idle time starts again
      if (auto it = live_.find(socket); it != live_.end()) *it = Peer{clock_.elapsed(), true};
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxMessageBytes) drop();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      socket->deleteLater();
      if (buffer->isEmpty() || buffer->size() > kMaxMessageBytes) return;
      auto toUtf8 = QStringDecoder(QStringDecoder::Utf8);
      QString text = toUtf8(*buffer);
      buffer->clear();
      if (toUtf8.hasError()) return;
      QJsonParseError err{};
      QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
      if (err.error != QJsonParseError::NoError || !doc.isArray()) return;
      QStringList args;
      for (const auto& v : doc.array()) args << v.toString();
      emit argumentsReceived(args);
    });
  }
  ensureListening();
}

// The one that has sent nothing and waited longest goes first; if every one has sent something,
// the one heard from least recently.
void SingleInstance::evictQuietest() {
  QLocalSocket* victim = nullptr;
  Peer worst;
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
    const Peer& p = it.value();
    const bool quieter = !victim || (worst.sentAnything && !p.sentAnything) ||
                         (worst.sentAnything == p.sentAnything && p.lastHeardMs < worst.lastHeardMs);
    if (quieter) {
      victim = it.key();
      worst = p;
    }
  }
  if (!victim) return;
  live_.remove(victim);
  victim->disconnect(this);  // what it may have sent is no hand-over any more
  victim->abort();
  victim->deleteLater();
}

}  // namespace plugins
