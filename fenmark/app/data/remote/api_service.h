// The module's own HTTP client: a base header, three interceptors, and the two requests it sends.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <stdexcept>

#include "app/data/remote/api_service/http_types.h"

namespace fenmark {

struct ApiResponse {
  int statusCode = 0;
  QString statusMessage;
  QByteArray body;
  QJsonValue data;  // the body decoded as JSON (Undefined when it is not JSON)
};

enum class ErrorKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,
  cancel,
  connectionError,
  unknown
};

// The client's error: the kind of failure and, for a reply outside 200 to 299, the reply.
class HttpClientError : public std::runtime_error {
 public:
  HttpClientError(ErrorKind kind, const QString& message, std::optional<ApiResponse> response = std::nullopt)
      : std::runtime_error(message.toStdString()), kind(kind), response(std::move(response)) {}
  ErrorKind kind;
  std::optional<ApiResponse> response;
};

// A file part of a multipart form given by its bytes: sent with this file name and content type.
struct MultipartFile {
  QByteArray bytes;
  QString fileName;
  QString contentType;
  bool operator==(const MultipartFile&) const = default;
};

struct ApiRequest {
  QString method;
  QUrl url;
  HeaderMap headers;
  FormMap form;  // sent as a multipart form when not empty
  int cancelToken = 0;
};

// What an error handler decides: pass the error on to the next handler, or fail at once.
enum class ErrorDecision { next, reject };

struct Interceptor {
  std::function<void(ApiRequest&)> onRequest;
  std::function<ErrorDecision(const HttpClientError&)> onError;
};

class APIService {
 public:
  static APIService& instance();
  // Adds the base header and the three interceptors (once for the run).
  static void initializeAPIService();
  QCoro::Task<ApiResponse> post(FormMap body, QString path);
  QCoro::Task<ApiResponse> get();
  int latestCancelToken() const { return latestToken_; }
  static void resetForTests();

 private:
  QCoro::Task<ApiResponse> send(ApiRequest request);
  HeaderMap baseHeaders_;
  QList<Interceptor> interceptors_;
  QNetworkAccessManager transport_;
  int latestToken_ = 0;
  bool initialized_ = false;
};

inline bool isOk(const ApiResponse& r) { return r.statusCode == 200 || r.statusCode == 201; }

class AuthRepository {
 public:
  static QCoro::Task<std::optional<QString>> getPublicIpAddress();
};

}  // namespace fenmark

Q_DECLARE_METATYPE(fenmark::MultipartFile)
