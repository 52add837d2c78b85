// One running instance per pipe name. A second start hands its arguments (a JSON array of UTF-8
// strings) to the running instance over the local pipe and exits.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <functional>

namespace plugins {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxMessageBytes = 1 << 20;

  explicit SingleInstance(QString pipeName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other instance serves the pipe; this one then serves it from now on.
  bool claim();
  // Writes `arguments` to the running instance; true when it was delivered.
  bool sendToRunning(const QStringList& arguments, int timeoutMs = 1000);
  QString pipeName() const { return name_; }

 signals:
  // A decoded hand-over message that is a JSON array.
  void argumentsReceived(const QStringList& arguments);

 private:
  void onConnection();
  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace plugins
