#include "platform/plugins/single_instance/single_instance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStringDecoder>

namespace plugins {

SingleInstance::SingleInstance(QString pipeName, QObject* parent) : QObject(parent), name_(std::move(pipeName)) {}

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
  if (!server_->listen(name_)) {
    // A stale socket file of a crashed run: nobody answered above, so take it over.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) return true;  // run without the guard rather than not at all
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
  return true;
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
    auto* buffer = new QByteArray;
    QPointer<QLocalSocket> guard(socket);
    connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() > kMaxMessageBytes) {
        buffer->clear();
        socket->abort();
      }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      QByteArray message = buffer->size() > kMaxMessageBytes ? QByteArray() : *buffer;
      delete buffer;
      socket->deleteLater();
      auto toUtf8 = QStringDecoder(QStringDecoder::Utf8);
      QString text = toUtf8(message);
      if (toUtf8.hasError()) return;
      QJsonParseError err{};
      QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
      if (err.error != QJsonParseError::NoError || !doc.isArray()) return;
      QStringList args;
      for (const auto& v : doc.array()) args << v.toString();
      emit argumentsReceived(args);
    });
  }
}

}  // namespace plugins
