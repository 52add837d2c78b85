#include "app/data/remote/api_service/reply_limits.h"

#include <QNetworkReply>
#include <algorithm>

#include "app/data/config/app_settings.h"

namespace {
// How far the transport may read ahead of this thread.
constexpr qint64 kReadAhead = 1 << 20;
}  // namespace

ReplyLimits::ReplyLimits(QNetworkReply* reply, qint64 maxBytes, int deadlineMs) : reply_(reply), maxBytes_(maxBytes) {
  // The transport pauses while this much waits unread, so that a reply arriving while this
  // thread is busy cannot pile up in memory before it is looked at.
  reply->setReadBufferSize(std::min(kReadAhead, maxBytes + 1));
  connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
    bool ok = false;
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && announced > maxBytes_) cut(QStringLiteral("The reply is larger than %1 bytes").arg(maxBytes_));
  });
  connect(reply, &QNetworkReply::readyRead, this, &ReplyLimits::take);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this,
          [this, deadlineMs] { cut(QStringLiteral("The request took longer than %1 s").arg(deadlineMs / 1000.0)); });
  connect(reply, &QNetworkReply::finished, &deadline_, &QTimer::stop);
  deadline_.start(deadlineMs);
}

ReplyLimits::ReplyLimits(QNetworkReply* reply)
    : ReplyLimits(reply, AppSettings::httpMaxReplyBytes(), AppSettings::httpDeadlineMs()) {}

void ReplyLimits::take() {
  if (!failure_.isEmpty()) return;
  const qint64 waiting = reply_->bytesAvailable();
  if (body_.size() + waiting > maxBytes_) {
    cut(QStringLiteral("The reply is larger than %1 bytes").arg(maxBytes_));
    return;
  }
  body_ += reply_->read(waiting);
}

QByteArray ReplyLimits::takeBody() {
  take();
  return std::move(body_);
}

void ReplyLimits::cut(const QString& why) {
  if (!failure_.isEmpty() || reply_->isFinished()) return;
  failure_ = why;
  body_.clear();
  deadline_.stop();
  reply_->abort();
}
