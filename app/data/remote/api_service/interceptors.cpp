/*
 * Adds the session tokens to requests bound for the backend, ends the session when a JSON reply
 * reports it over, and logs the traffic with secret values masked. Both interceptors pass on what
 * they receive, and only the auth one alters it, by setting two request headers. The reply's
 * request travels with it, which lets the response log name the method and URL.
 */
#include "app/data/remote/api_service/interceptors.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "app/data/config/app_themes.h"
#include "app/data/config/app_logger.h"
#include "app/data/config/env_config.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/log_masking.h"
#include "app/utils/session_events.h"

bool isUnderBaseUrl(const QUrl& url, const QString& baseUrl) {
  const QUrl base(baseUrl);
  if (!url.isValid() || !base.isValid()) return false;
  if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0) return false;
  if (url.host().compare(base.host(), Qt::CaseInsensitive) != 0) return false;
  const int defaultPort = url.scheme().toLower() == "https" ? 443 : 80;
  if (url.port(defaultPort) != base.port(defaultPort)) return false;
  QString basePath = base.path(QUrl::FullyEncoded);
  // The closing slash ends the prefix at a whole path segment: with base /api, /api/users passes
  // and /apiv2 does not. The second test below admits /api itself.
  if (!basePath.endsWith('/')) basePath += '/';
  QString path = url.path(QUrl::FullyEncoded);
  if (path.isEmpty()) path = "/";
  return path.startsWith(basePath) || path + "/" == basePath;
}

QCoro::Task<HttpRequest> AuthInterceptor::onRequest(HttpRequest request) {
  // Both conditions must hold, so the tokens aren't added for other hosts. Headers of the same
  // names set by the caller are replaced; a missing token is sent as an empty value.
  if (UserProvider::isLoggedIn() && isUnderBaseUrl(request.url, ApiUrl::baseUrl())) {
    request.headers.set(QStringLiteral("Authorization"),
                        QStringLiteral("Bearer ") + LocalStore::authToken()().value_or(QString()));
    request.headers.set(QStringLiteral("X-Refresh-Token"), LocalStore::refreshToken()().value_or(QString()));
  }
  co_return request;
}

QCoro::Task<HttpResponse> AuthInterceptor::onResponse(HttpResponse response) {
  // A large reply is parsed only when it could hold the expiry at all (the caller parses it once
  // more; twice for every reply would double the work on the UI thread).
  const QLatin1StringView text(response.body.constData(), response.body.size());
  // Bodies of up to 65536 bytes always qualify; a larger one needs one of the two phrases. The
  // view borrows the response's bytes without copying them.
  const bool mayTellExpiry = response.body.size() <= 64 * 1024 ||
                             text.contains(QLatin1StringView("expired token"), Qt::CaseInsensitive) ||
                             text.contains(QLatin1StringView("token not found"), Qt::CaseInsensitive);
  if (mayTellExpiry &&
      response.headers.get("content-type").value_or(QString()).contains(QLatin1String("application/json"))) {
    QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (doc.isObject()) {
      QJsonObject o = doc.object();
      QJsonValue success = o.value(QStringLiteral("success"));
      QJsonValue message = o.value(QStringLiteral("message"));
      // Only a JSON false counts: a missing success, 0 or "false" leaves the session alone. The
      // status code plays no part.
      if (success.isBool() && !success.toBool() && message.isString() &&
          SessionEvents::tellsSessionEnd(message.toString()))
        _handleExpiredToken();
    }
  }
  co_return response;
}

void AuthInterceptor::_handleExpiredToken() {
  // The handler is called only for a logged-in user, but the logout below runs either way.
  if (UserProvider::isLoggedIn()) {
    // The screens' part (the snackbar, back to the chat) is the handler start-up installs.
    SessionEvents::sessionExpired();
  }
  UserProvider::onLogout();
}

QCoro::Task<HttpRequest> LoggingInterceptor::onRequest(HttpRequest request) {
  logTitled(LogLevel::info, QStringLiteral("HTTP Request"),
            QStringLiteral("-> ") + request.method + " " + LogMasking::url(request.url),
            AppThemes::lightTheme().logRequest);
  logD(QStringLiteral("Headers: ") + LogMasking::headers(request.headers));
  if (request.multipart) {
    QStringList fields;
    // Values are masked by field name alone. Files are listed by name, never by content.
    for (const auto& f : request.fields())
      fields << f.name + ": " + (LogMasking::isSecretKey(f.name) ? LogMasking::kMask : f.value);
    QStringList files;
    for (const auto& f : request.files()) files << f.fileName;
    logD(QStringLiteral("Request Fields: {") + fields.join(", ") + "}");
    logD(QStringLiteral("Request Files: [") + files.join(", ") + "]");
  } else {
    logD(QStringLiteral("Body: ") +
         LogMasking::body(request.body, request.headers.get("Content-Type").value_or(QString())));
  }
  co_return request;
}

QCoro::Task<HttpResponse> LoggingInterceptor::onResponse(HttpResponse response) {
  // Method and URL go in through one arg call, so a %3 inside a percent-encoded URL isn't taken
  // for a placeholder.
  logTitled(LogLevel::info, QStringLiteral("HTTP Response"),
            QStringLiteral("<- %1 %2 %3")
                .arg(response.statusCode)
                .arg(response.request.method.toUpper(), LogMasking::url(response.request.url)),
            AppThemes::lightTheme().logResponse);
  logD(QStringLiteral("Response Body: ") +
       LogMasking::body(response.body, response.headers.get("content-type").value_or(QString())));
  co_return response;
}

QCoro::Task<> LoggingInterceptor::onError(std::exception_ptr error, QString stackTrace) {
  QString text = QStringLiteral("unknown error");
  try {
    // Rethrowing is how the message is reached. A null pointer, or an exception not derived from
    // std::exception, keeps "unknown error".
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
  }
  logE(text, stackTrace);
  co_return;
}
