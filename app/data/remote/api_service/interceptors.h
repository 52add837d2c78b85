// The two interceptors of the backend client: session headers and expiry, and the request log.
#pragma once

#include "app/data/remote/api_service/api_client.h"

// Whether `url` lies under the backend API base URL: same scheme, host and port, and a path
// below the base path.
bool isUnderBaseUrl(const QUrl& url, const QString& baseUrl);

class AuthInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;
  QCoro::Task<HttpResponse> onResponse(HttpResponse response) override;
  static void _handleExpiredToken();
};

class LoggingInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;
  QCoro::Task<HttpResponse> onResponse(HttpResponse response) override;
  QCoro::Task<> onError(std::exception_ptr error, QString stackTrace) override;
};
