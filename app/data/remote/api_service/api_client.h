// The one process-wide HTTP client of the backend API: request building by content type, the
// interceptor chain, reply decoding, and a plain file download through the save-as dialog.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "app/data/remote/api_service/http_types.h"

class HttpInterceptor {
 public:
  virtual ~HttpInterceptor() = default;
  virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request) { co_return request; }
  virtual QCoro::Task<HttpResponse> onResponse(HttpResponse response) { co_return response; }
  virtual QCoro::Task<> onError(std::exception_ptr error, QString stackTrace) { co_return; }
};

class ApiClient {
 public:
  // Only the first call has an effect.
  static void initialize(HeaderMap defaultHeaders, QList<std::shared_ptr<HttpInterceptor>> interceptors);
  // Throws std::logic_error before initialize.
  static ApiClient& instance();
  static bool isInitialized();
  static void resetForTests();

  // The decoded reply: JSON when the reply is labelled JSON, else its text; Undefined for an
  // empty reply body. The status code is not looked at.
  QCoro::Task<QJsonValue> get(QString path, HeaderMap headers = {}, bool useInterceptors = true);
  QCoro::Task<HttpResponse> getRaw(QString path, HeaderMap headers = {}, bool useInterceptors = true);
  QCoro::Task<QJsonValue> post(QString path, ApiBody body = {}, HeaderMap headers = {}, bool useDefaultHeaders = true);
  // The response itself (status, headers, body bytes), for callers that read more than the decoded
  // value (the order of an object's keys).
  QCoro::Task<HttpResponse> postRaw(QString path, ApiBody body = {}, HeaderMap headers = {},
                                    bool useDefaultHeaders = true);

  // With a parser: nothing for an empty reply (the parser is not called), else the parser's result.
  template <typename T>
  QCoro::Task<std::optional<T>> get(QString path, std::function<T(const QJsonValue&)> parser, HeaderMap headers = {},
                                    bool useInterceptors = true) {
    QJsonValue v = co_await get(std::move(path), std::move(headers), useInterceptors);
    if (v.isUndefined()) co_return std::nullopt;
    co_return parser(v);
  }
  template <typename T>
  QCoro::Task<std::optional<T>> post(QString path, ApiBody body, std::function<T(const QJsonValue&)> parser,
                                     HeaderMap headers = {}, bool useDefaultHeaders = true) {
    QJsonValue v = co_await post(std::move(path), std::move(body), std::move(headers), useDefaultHeaders);
    if (v.isUndefined()) co_return std::nullopt;
    co_return parser(v);
  }

  // Downloads base URL + path and offers it in the save-as dialog. Never fails towards the caller.
  QCoro::Task<> downloadAndSaveFile(QString path, QString fileName, QString extension);

  // The request as it would be sent (steps before the interceptors); exposed for the tests.
  HttpRequest buildRequest(const QString& method, const QString& path, const ApiBody& body, const HeaderMap& headers,
                           bool useDefaultHeaders) const;
  static QJsonValue _parseBody(const HttpResponse& response);
  // _parseBody, for a large body on a worker thread.
  static QCoro::Task<QJsonValue> decodeBody(const HttpResponse& response);
  QString baseUrl() const { return baseUrl_; }
  QNetworkAccessManager* transport() { return &transport_; }
  // Sends a request through the transport alone (no interceptors); throws HttpException on a
  // transport failure.
  QCoro::Task<HttpResponse> send(HttpRequest request);

 private:
  ApiClient(QString baseUrl, HeaderMap defaultHeaders, QList<std::shared_ptr<HttpInterceptor>> interceptors);
  QCoro::Task<HttpResponse> run(HttpRequest request, bool useInterceptors);
  QString resolve(const QString& path) const;

  QString baseUrl_;
  HeaderMap defaultHeaders_;
  QList<std::shared_ptr<HttpInterceptor>> interceptors_;
  QNetworkAccessManager transport_;
};

// A url-encoded form body: every key and value percent-encoded whole (RFC 3986's unreserved
// characters kept, a space as %20, "+" as %2B), in the order given.
QByteArray formUrlEncoded(const QList<QPair<QString, QString>>& fields);

// The renewed auth token a reply carries at its top level, if any.
std::optional<QString> renewedAccessToken(const QJsonValue& reply);

// How a caller follows renewed tokens (see withTokenRenewal). A class, not an aggregate: build it
// as a named local before the co_await (see platform/reactive/spawn.h).
class TokenRenewal {
 public:
  // Which replies' tokens count; the others are taken as they are.
  using Honours = std::function<bool(const QJsonValue& reply)>;

  // At most `maxRepeats` repeats in a row (the usual convention repeats once).
  explicit TokenRenewal(int maxRepeats = 1) : maxRepeats_(maxRepeats) {}
  TokenRenewal& honouring(Honours honours) {
    honours_ = std::move(honours);
    return *this;
  }
  // The debug log line written before each repeat.
  TokenRenewal& logging(QString line) {
    logLine_ = std::move(line);
    return *this;
  }
  // No repeat is sent once `owner` is gone (the route that owns a controller may close while a
  // request runs); the last reply is returned.
  TokenRenewal& whileAlive(const QObject* owner) {
    owner_ = owner;
    watchesOwner_ = true;
    return *this;
  }

  int maxRepeats() const { return maxRepeats_; }
  bool honours(const QJsonValue& reply) const { return !honours_ || honours_(reply); }
  const QString& logLine() const { return logLine_; }
  bool ownerGone() const { return watchesOwner_ && !owner_; }

 private:
  int maxRepeats_;
  Honours honours_;
  QString logLine_;
  QPointer<const QObject> owner_;
  bool watchesOwner_ = false;
};

// Stores a renewed auth token for the requests that follow.
void storeRenewedToken(const QString& token);

namespace token_renewal {
inline QJsonValue replyJson(const QJsonValue& reply) { return reply; }
// A raw response is read by its decoded body.
QJsonValue replyJson(const HttpResponse& reply);
// Stores the token and writes the renewal's log line.
void renewBeforeRepeat(const QString& token, const TokenRenewal& renewal);
}  // namespace token_renewal

// The convention of every backend caller: when an honoured reply carries a renewed `access_token`,
// store it and send the same request again, up to `renewal.maxRepeats()` times in a row; a token
// in the last reply, the one returned, is stored too and sends nothing more. `send` is a plain
// callable returning a fresh QCoro::Task of a QJsonValue or an HttpResponse each time.
template <typename Send>
auto withTokenRenewal(Send send, TokenRenewal renewal = TokenRenewal()) -> std::invoke_result_t<Send&> {
  auto reply = co_await send();
  for (int repeats = 0;; ++repeats) {
    const QJsonValue json = token_renewal::replyJson(reply);
    if (!renewal.honours(json)) break;
    const auto token = renewedAccessToken(json);
    if (!token) break;
    if (repeats >= renewal.maxRepeats() || renewal.ownerGone()) {
      storeRenewedToken(*token);
      break;
    }
    token_renewal::renewBeforeRepeat(*token, renewal);
    reply = co_await send();
  }
  co_return reply;
}
