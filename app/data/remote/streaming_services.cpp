#include "app/data/remote/streaming_services.h"

#include <QCoroSignal>
#include <QDebug>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/redirect_guard.h"

// ---------------------------------------------------------------------------------------------
// One streamed reply

namespace {

// Errors that only repeat the HTTP status: the body of such a reply is read like any other.
bool isStatusError(QNetworkReply::NetworkError e) {
  return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
         e == QNetworkReply::ProtocolInvalidOperationError ||
         (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

}  // namespace

StreamedResponse::StreamedResponse(QNetworkReply* reply, int idleTimeoutMs)
    : reply_(reply), idleTimeoutMs_(idleTimeoutMs) {
  reply->setParent(this);
  connect(reply, &QNetworkReply::metaDataChanged, this, &StreamedResponse::onMetaData);
  connect(reply, &QNetworkReply::readyRead, this, &StreamedResponse::onReadyRead);
  connect(reply, &QNetworkReply::finished, this, &StreamedResponse::onFinished);
  idleTimer_.setSingleShot(true);
  idleTimer_.setTimerType(Qt::PreciseTimer);
  connect(&idleTimer_, &QTimer::timeout, this, &StreamedResponse::onIdleTimeout);
  if (idleTimeoutMs_ > 0) idleTimer_.start(idleTimeoutMs_);
  nextBatch_.setObjectName(QStringLiteral("streamNextBatch"));
  nextBatch_.setSingleShot(true);
  nextBatch_.setInterval(0);
  connect(&nextBatch_, &QTimer::timeout, this, &StreamedResponse::readAvailable);
}

StreamedResponse::~StreamedResponse() {
  if (reply_) {
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
  }
}

int StreamedResponse::statusCode() const {
  return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

void StreamedResponse::markStarted() {
  if (started_) return;
  started_ = true;
  emit stateChanged();
}

void StreamedResponse::onMetaData() {
  if (end_ != End::none) return;
  if (idleTimeoutMs_ > 0) idleTimer_.start(idleTimeoutMs_);
  markStarted();
}

void StreamedResponse::onReadyRead() {
  if (end_ != End::none) return;
  if (idleTimeoutMs_ > 0) idleTimer_.start(idleTimeoutMs_);
  markStarted();
  if (onLine_ && !nextBatch_.isActive()) readAvailable();
}

void StreamedResponse::readAvailable() {
  if (!reply_ || end_ != End::none || !onLine_) return;
  QElapsedTimer turn;
  turn.start();
  // Lines left from the last turn go first; new bytes are read only on a later turn, once they are
  // all handed over, so that one turn never hands over more than one batch of bytes.
  const bool leftOver = nextQueued_ < queued_.size();
  if (!deliver(turn) || leftOver) {
    scheduleNext();
    return;
  }
  const QByteArray bytes = reply_->read(kBatchBytes);
  if (!bytes.isEmpty()) {
    // The bound on one line, checked on the bytes before they are decoded and kept: the lines
    // before the long one are still handed over, then the stream ends.
    const qint64 maxLine = AppSettings::streamMaxLineBytes();
    qsizetype lineStart = 0;  // in `bytes`; the line may have begun in an earlier batch
    qsizetype overAt = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\n' || c == '\r') {
        lineBytes_ = 0;
        lineStart = i + 1;
      } else if (++lineBytes_ > maxLine) {
        overAt = lineStart;
        break;
      }
    }
    QStringList lines;
    const bool ok = decoder_.feed(overAt < 0 ? bytes : bytes.left(overAt), &lines);
    if (!ok || overAt >= 0) {
      // Everything before the fault is handed over, whatever it costs, then the stream ends.
      queued_.append(std::move(lines));
      deliverAll();
      if (!ok)
        finish(End::failed, decoder_.errorString());
      else
        finish(End::failed, QStringLiteral("A line of the answer was longer than %1 bytes").arg(maxLine));
      return;
    }
    queued_.append(std::move(lines));
    if (!deliver(turn)) {
      scheduleNext();
      return;
    }
  }
  if (end_ != End::none || !reply_) return;
  if (reply_->bytesAvailable() > 0) {
    scheduleNext();
    return;
  }
  if (transportDone_) completeTransport();
}

void StreamedResponse::scheduleNext() {
  if (end_ == End::none && !nextBatch_.isActive()) nextBatch_.start();
}

bool StreamedResponse::deliver(const QElapsedTimer& turn) {
  // A copy: a line handler may cancel, which lets go of the listener.
  const auto onLine = onLine_;
  while (nextQueued_ < queued_.size()) {
    if (end_ != End::none) return false;
    if (turn.elapsed() >= kBatchBudgetMs) return false;
    onLine(std::move(queued_[nextQueued_++]));  // the only holder: a long line is not copied
  }
  queued_.clear();
  nextQueued_ = 0;
  return end_ == End::none;
}

void StreamedResponse::deliverAll() {
  const auto onLine = onLine_;
  while (nextQueued_ < queued_.size() && end_ == End::none)
    onLine(std::move(queued_[nextQueued_++]));  // the only holder: a long line is not copied
  queued_.clear();
  nextQueued_ = 0;
}

void StreamedResponse::onFinished() {
  if (end_ != End::none || !reply_) return;
  idleTimer_.stop();
  if (const QUrl refused = redirects::refusedTarget(reply_); refused.isValid()) {
    finish(End::failed, redirects::refusalText(refused));
    return;
  }
  const QNetworkReply::NetworkError e = reply_->error();
  const bool failed = e != QNetworkReply::NoError && !(statusCode() > 0 && isStatusError(e));
  if (failed && !started_) {
    finish(End::failed, reply_->errorString());
    return;
  }
  transportDone_ = true;
  transportError_ = failed ? reply_->errorString() : QString();
  // The rest is read in batches; the end follows the last of them.
  if (onLine_ && !nextBatch_.isActive()) readAvailable();
}

void StreamedResponse::completeTransport() {
  if (end_ != End::none) return;
  if (!transportError_.isEmpty()) {
    finish(End::failed, transportError_);
    return;
  }
  QStringList lines;
  if (!decoder_.finish(&lines)) {
    finish(End::failed, decoder_.errorString());
    return;
  }
  queued_.append(std::move(lines));  // at most one line: what followed the last line end
  deliverAll();
  finish(End::finished, {});
}

void StreamedResponse::onIdleTimeout() {
  if (end_ != End::none) return;
  finish(End::timedOut, QStringLiteral("No data from the server for %1 ms").arg(idleTimeoutMs_));
}

void StreamedResponse::listen(std::function<void(QString)> onLine) {
  onLine_ = std::move(onLine);
  if (end_ != End::none) return;
  readAvailable();
}

void StreamedResponse::cancel() {
  if (end_ != End::none) return;
  finish(End::cancelled, QStringLiteral("The stream was cancelled"));
}

void StreamedResponse::finish(End reason, const QString& error) {
  if (end_ != End::none) return;
  end_ = reason;
  error_ = error;
  idleTimer_.stop();
  nextBatch_.stop();
  onLine_ = nullptr;
  if (reply_) {
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
  }
  emit stateChanged();
}

QCoro::Task<> StreamedResponse::waitForStart() {
  while (!started_ && end_ == End::none) co_await qCoro(this, &StreamedResponse::stateChanged);
}

QCoro::Task<> StreamedResponse::waitForEnd() {
  while (end_ == End::none) co_await qCoro(this, &StreamedResponse::stateChanged);
}

// ---------------------------------------------------------------------------------------------
// The stream slot

StreamingServices::~StreamingServices() { closeSlot(); }

QNetworkAccessManager* StreamingServices::manager() {
  if (manager_) return manager_;
  if (ApiClient::isInitialized()) return ApiClient::instance().transport();
  if (!own_) own_ = std::make_unique<QNetworkAccessManager>();
  return own_.get();
}

QCoro::Task<std::shared_ptr<StreamedResponse>> StreamingServices::searchPromptStreamedGet(QString query) {
  const QByteArray url = (ApiUrl::baseUrl() + QStringLiteral("search?") + query).toUtf8();
  // Strict: the query is sent byte for byte as it was encoded.
  QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
  request.setRawHeader("Accept", "text/event-stream");
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Connection", "keep-alive");
  // The query carries the session (key, login flag, guest id): it stays with the backend's origin.
  redirects::verifyEach(request);
  QNetworkReply* reply = manager()->get(request);
  redirects::guard(reply);
  // Replies are deleted by the stream, later, never from inside one of their own signals.
  std::shared_ptr<StreamedResponse> response(new StreamedResponse(reply, AppSettings::streamIdleTimeoutMs()),
                                             [](StreamedResponse* r) { r->deleteLater(); });
  slot_ = response;
  co_await response->waitForStart();
  if (!response->hasStarted()) throw StreamSendError(response->errorString().toStdString());
  co_return response;
}

void StreamingServices::cancelStream() {
  closeSlot();
  qDebug().noquote() << "Cancelled";
}

void StreamingServices::closeSlot() {
  if (!slot_) return;
  const auto stream = std::move(slot_);
  stream->cancel();
}

// ---------------------------------------------------------------------------------------------

QString ChatProvider::generateTempSessionId() {
  static const QLatin1String kAlphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  QString id;
  id.reserve(12);
  for (int i = 0; i < 12; ++i) id += QChar(kAlphabet[QRandomGenerator::system()->bounded(int(kAlphabet.size()))]);
  return id;
}
