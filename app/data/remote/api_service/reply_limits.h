// Bounds of one reply that no backend can pass: its size and the time the whole request takes
// (the transfer timeout only bounds each wait for more data, so a reply that trickles in would
// never end without it).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

class ReplyLimits : public QObject {
 public:
  // Watches `reply` from now on and takes its body in as it arrives: a reply announcing or
  // delivering more than `maxBytes`, or not finished after `deadlineMs`, is aborted. Keep the
  // object while the reply runs.
  ReplyLimits(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);
  // The settings' bounds (AppSettings::httpMaxReplyBytes, httpDeadlineMs).
  explicit ReplyLimits(QNetworkReply* reply);

  // Why the reply was cut off ("" when it was not): a sentence for the log and the caller.
  QString failure() const { return failure_; }
  // The whole body once the reply has finished (what it still held included); the one copy.
  QByteArray takeBody();

 private:
  void take();
  void cut(const QString& why);

  QNetworkReply* reply_;
  qint64 maxBytes_;
  QByteArray body_;
  QTimer deadline_;
  QString failure_;
};
