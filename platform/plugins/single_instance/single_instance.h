// One running instance per pipe name. A second start hands its arguments (a JSON array of UTF-8
// strings) to the running instance over the local pipe and exits.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>

class QLocalSocket;

namespace plugins {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxMessageBytes = 1 << 20;
  // Hand-overs served at once. A connection beyond this takes the place of the one that has been
  // quiet the longest, so peers that connect and send nothing never keep a hand-over out.
  static constexpr int kMaxLiveConnections = 16;

  explicit SingleInstance(QString pipeName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other instance serves the pipe; this one then serves it from now on.
  bool claim();
  // Writes `arguments` to the running instance; true when it was delivered.
  bool sendToRunning(const QStringList& arguments, int timeoutMs = 1000);
  QString pipeName() const { return name_; }

  // A connection that sends nothing for this long is dropped (tests shorten it).
  void setIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }
  int liveConnections() const { return int(live_.size()); }
  bool isServing() const { return server_ && server_->isListening(); }
  // The listener, for tests that break it on purpose.
  QLocalServer* server() const { return server_; }

 signals:
  // A decoded hand-over message that is a JSON array.
  void argumentsReceived(const QStringList& arguments);

 private:
  bool listen();
  void onConnection();
  void ensureListening();
  void evictQuietest();
  struct Peer {
    qint64 lastHeardMs = 0;
    bool sentAnything = false;
  };
  QString name_;
  QLocalServer* server_ = nullptr;
  QTimer watchdog_;
  std::chrono::milliseconds idleTimeout_{3000};
  QHash<QLocalSocket*, Peer> live_;
  QElapsedTimer clock_;
};

}  // namespace plugins
