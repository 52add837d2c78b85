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
// Lines of the body

namespace {

// Length of the UTF-8 sequence a lead byte starts (0 for a byte that cannot start one).
int sequenceLength(uchar lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many bytes at the end of `bytes` start a character that is not complete yet.
qsizetype incompleteTail(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
    const uchar b = uchar(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back for its lead
    const int len = sequenceLength(b);
    return len > back ? back : 0;
  }
  return 0;
}

// Length of the longest prefix of `bytes` that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); a character cut off at the end counts as malformed.
qsizetype wellFormedPrefix(const QByteArray& bytes) {
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const uchar b = uchar(bytes[i]);
    const int len = sequenceLength(b);
    if (len == 0 || i + len > n) return i;
    if (len > 1) {
      const uchar b1 = uchar(bytes[i + 1]);
      uchar lo = 0x80, hi = 0xBF;
      if (b == 0xE0)
        lo = 0xA0;  // overlong
      else if (b == 0xED)
        hi = 0x9F;  // surrogates
      else if (b == 0xF0)
        lo = 0x90;  // overlong
      else if (b == 0xF4)
        hi = 0x8F;  // above U+10FFFF
      if (b1 < lo || b1 > hi) return i;
      for (int k = 2; k < len; ++k)
        if ((uchar(bytes[i + k]) & 0xC0) != 0x80) return i;
    }
    i += len;
  }
  return n;
}

}  // namespace

bool EventStreamLineDecoder::feed(const QByteArray& bytes, QStringList* lines) {
  if (failed_) return false;
  QByteArray data = pendingBytes_.isEmpty() ? bytes : pendingBytes_ + bytes;
  const qsizetype tail = incompleteTail(data);
  pendingBytes_ = data.right(tail);
  data.chop(tail);
  if (data.isEmpty()) return true;
  const qsizetype valid = wellFormedPrefix(data);
  // Complete characters only, so no decoder state is carried; an initial BOM is kept as the
  // character it is.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  splitLines(decoder.decode(QByteArrayView(data).first(valid)), lines);
  if (valid < data.size()) {
    failed_ = true;
    error_ = QStringLiteral("FormatException: the answer is not valid UTF-8");
    return false;
  }
  return true;
}

bool EventStreamLineDecoder::finish(QStringList* lines) {
  if (failed_) return false;
  if (!pendingBytes_.isEmpty()) {
    failed_ = true;
    error_ = QStringLiteral("FormatException: the answer ends inside a UTF-8 character");
    return false;
  }
  if (!pendingLine_.isEmpty()) {
    lines->append(pendingLine_);
    pendingLine_.clear();
  }
  return true;
}

void EventStreamLineDecoder::splitLines(const QString& text, QStringList* lines) {
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (afterCr_) {
      afterCr_ = false;
      if (c == u'\n') {  // the LF of a CR LF whose CR ended the line already
        start = i + 1;
        continue;
      }
    }
    if (c != u'\n' && c != u'\r') continue;
    if (pendingLine_.isEmpty()) {
      lines->append(text.mid(start, i - start));
    } else {
      pendingLine_ += QStringView(text).mid(start, i - start);
      lines->append(pendingLine_);
      pendingLine_.clear();
    }
    afterCr_ = c == u'\r';
    start = i + 1;
  }
  if (start < n) pendingLine_ += QStringView(text).mid(start);
}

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
  if (onLine_) readAvailable();
}

void StreamedResponse::readAvailable() {
  if (!reply_ || end_ != End::none) return;
  const QByteArray bytes = reply_->readAll();
  if (bytes.isEmpty()) return;
  QStringList lines;
  const bool ok = decoder_.feed(bytes, &lines);
  deliver(lines);
  if (!ok) finish(End::failed, decoder_.errorString());
}

void StreamedResponse::deliver(const QStringList& lines) {
  // A copy: a line handler may cancel, which lets go of the listener.
  const auto onLine = onLine_;
  for (const QString& line : lines) {
    if (end_ != End::none) return;
    onLine(line);
  }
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
  if (onLine_) {
    readAvailable();
    completeTransport();
  }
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
  deliver(lines);
  finish(End::finished, {});
}

void StreamedResponse::onIdleTimeout() {
  if (end_ != End::none) return;
  finish(End::timedOut, QStringLiteral("No data from the server for %1 ms").arg(idleTimeoutMs_));
}

void StreamedResponse::listen(std::function<void(const QString&)> onLine) {
  onLine_ = std::move(onLine);
  if (end_ != End::none) return;
  readAvailable();
  if (transportDone_) completeTransport();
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
