/*
 * Sends the module's HTTP requests and turns each outcome into a decoded response or a thrown
 * HttpClientError. Both post and get fill an ApiRequest and pass it to send, which adds the base
 * headers, lets the interceptors change the request, transmits it and then judges the reply. A
 * failure is shown to the interceptors' error handlers before it is thrown, and that is where an
 * expired session signs the user out. One shared APIService holds the headers, the interceptors
 * and the request counter; initializeAPIService has to run before the first request, or it goes
 * out without any of them.
 */
#include "fenmark/app/data/remote/api_service.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include "app/data/config/app_settings.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/data/remote/api_service/multipart_body.h"
#include "app/data/remote/api_service/redirect_guard.h"
#include "app/utils/common_toast.h"
#include "build_settings.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/utils/logger.h"

namespace fenmark {
namespace {
QString baseUrl() { return AppSettings::apiBaseUrl(); }

// Consulted by send when no HTTP status arrived, so these are failures below HTTP. A timeout error
// becomes receiveTimeout whatever phase it struck in; connectionTimeout and sendTimeout are not
// produced here.
ErrorKind kindOf(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::TimeoutError:
      return ErrorKind::receiveTimeout;
    case QNetworkReply::OperationCanceledError:
      return ErrorKind::cancel;
    case QNetworkReply::SslHandshakeFailedError:
      return ErrorKind::badCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
      return ErrorKind::connectionError;
    default:
      return ErrorKind::unknown;
  }
}

void forcedSignOut() {
  UserProvider::onLogout();
  MyToast::myShowToast(QStringLiteral("Session expired! Please login again"), 2);
}

// The holder is a function-local static, made at first use, and is returned by reference so that
// instance() can fill it and resetForTests() can empty it.
std::unique_ptr<APIService>& slot() {
  static std::unique_ptr<APIService> s;
  return s;
}
}  // namespace

// Creates the service on demand. After resetForTests the next call makes a new one with no headers
// or interceptors until initializeAPIService runs again.
APIService& APIService::instance() {
  if (!slot()) slot() = std::make_unique<APIService>();
  return *slot();
}

void APIService::resetForTests() { slot().reset(); }

void APIService::initializeAPIService() {
  APIService& s = instance();
  // The chain is installed once: another run of the module's start-up changes nothing here.
  if (s.initialized_) return;
  s.initialized_ = true;
  // Sent only to the module's own backend (send).
  s.baseHeaders_.set(QStringLiteral("x-api-key"), QString::fromUtf8(build_settings::kDesignApiKey));
  // addAuthToken
  s.interceptors_.append({[](ApiRequest& r) {
                            // The token is read for each request, not at installation, so a later
                            // sign-in or sign-out takes effect at once. Requests outside the base
                            // URL, such as the IP look-up, get no authorization header. Without a
                            // token the header reads "Bearer null".
                            if (isUnderBaseUrl(r.url, baseUrl()))
                              r.headers.set(QStringLiteral("authorization"),
                                            QStringLiteral("Bearer ") +
                                                UserProvider::authToken().value_or(QStringLiteral("null")));
                          },
                          nullptr});
  // onCancelToken
  s.interceptors_.append({[&s](ApiRequest& r) { r.cancelToken = ++s.latestToken_; },
                          [](const HttpClientError& e) {
                            switch (e.kind) {
                              case ErrorKind::connectionTimeout:
                              case ErrorKind::sendTimeout:
                              case ErrorKind::receiveTimeout:
                              case ErrorKind::badResponse:
                                // The sign-out depends on the number 401 in the JSON body's
                                // "status" field, not on the HTTP status. An HTTP 403 with
                                // {"status": 401} signs the user out; an HTTP 401 whose body lacks
                                // that field is just passed on. Timeouts come here without a
                                // response and so fall through to next.
                                if (e.response && e.response->data.isObject() &&
                                    e.response->data.toObject().value("status") == QJsonValue(401)) {
                                  forcedSignOut();
                                  return ErrorDecision::reject;
                                }
                                return ErrorDecision::next;
                              case ErrorKind::badCertificate:
                              case ErrorKind::cancel:
                              case ErrorKind::connectionError:
                                return ErrorDecision::reject;
                              case ErrorKind::unknown:
                                return ErrorDecision::next;
                            }
                            // Reached only if the kind holds a value outside the enumerators; it
                            // gives the lambda a result on every path.
                            return ErrorDecision::next;
                          }});
  // addRequestSource
  s.interceptors_.append({[](ApiRequest& r) {
                            r.headers.set(QStringLiteral("request_source"), QStringLiteral("windows"));
                            QUrlQuery q(r.url);
                            // Removing the old values first keeps the parameter single:
                            // "?x=1&request_source=web" becomes "?x=1&request_source=windows".
                            q.removeAllQueryItems(QStringLiteral("request_source"));
                            q.addQueryItem(QStringLiteral("request_source"), QStringLiteral("windows"));
                            r.url.setQuery(q);
                          },
                          nullptr});
}

// Takes the request by value, because the interceptors edit it and the coroutine needs it to
// outlive the caller's copy. Headers the request already carries win over the base headers.
QCoro::Task<ApiResponse> APIService::send(ApiRequest request) {
  // The backend's key is the module's to send to its backend, never to the IP echo or elsewhere.
  if (isUnderBaseUrl(request.url, baseUrl()))
    for (const auto& [k, v] : baseHeaders_.items())
      if (!request.headers.contains(k)) request.headers.set(k, v);
  // Request handlers run in the order of installation and find the base headers already in place.
  for (const auto& i : interceptors_)
    if (i.onRequest) i.onRequest(request);

  // Built after the interceptors, since they may have rewritten the URL and the headers.
  // Everything set on req has to come before get or post, which take their own copy of it.
  QNetworkRequest req(request.url);
  req.setTransferTimeout(AppSettings::httpTimeoutMs());
  redirects::verifyEach(req);
  for (const auto& [k, v] : request.headers.items()) req.setRawHeader(k.toUtf8(), v.toUtf8());
  QNetworkReply* reply = nullptr;
  if (request.method == QLatin1String("GET")) {
    reply = transport_.get(req);
  } else {
    // Any method other than GET is posted as a multipart form, even when the form is empty.
    MultipartBody multipart;
    for (const auto& [key, value] : request.form) {
      // The type held in each form value picks the kind of part: bytes in memory, a file on disk,
      // or else the value's text.
      if (value.typeId() == qMetaTypeId<MultipartFile>()) {
        const auto file = value.value<MultipartFile>();
        multipart.addBytes(key, file.fileName, file.bytes,
                           file.contentType.isEmpty() ? MultipartBody::contentTypeOf(file.bytes) : file.contentType);
      } else if (value.typeId() == qMetaTypeId<FileRef>()) {
        const QString path = value.value<FileRef>().path;
        // A trial opening: a file that can't be read is left out and the rest of the form is still
        // sent.
        if (!QFile(path).open(QIODevice::ReadOnly)) continue;
        multipart.addFile(key, QFileInfo(path).fileName(), path, MultipartBody::contentTypeOf(path));
      } else {
        multipart.addField(key, value.toString());
      }
    }
    // Taken from the body itself, because a multipart content type names the boundary that
    // separates the parts.
    req.setHeader(QNetworkRequest::ContentTypeHeader, multipart.contentType());
    QIODevice* body = nullptr;
    // A failure to open the body becomes an HttpClientError, so callers meet one error type. It is
    // thrown from here directly, so the interceptors' error handlers don't see it.
    try {
      body = multipart.open(nullptr);
    } catch (const std::exception& e) {
      throw HttpClientError(ErrorKind::unknown, QString::fromUtf8(e.what()));
    }
    req.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    reply = transport_.post(req, body);
    // The network manager does not take ownership of the device, which must stay readable until
    // the upload ends. As a child of the reply it lives exactly long enough and is deleted with
    // it.
    body->setParent(reply);
  }
  // Releases the reply on every way out, thrown errors included. The deletion is deferred because
  // the coroutine may be resumed from one of the reply's own signals, where deleting it at once
  // would be unsafe.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
  redirects::guard(reply);
  // Waiting does not throw on a network error; the outcome is read from the reply below.
  co_await reply;

  ApiResponse response;
  // Without an HTTP reply the attribute is empty and toInt() gives 0, which the checks below take
  // as "no answer from a server".
  response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  response.statusMessage = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  response.body = reply->readAll();
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(response.body, &err);
  // A body that does not parse, such as an empty one or an HTML error page, is not an error in
  // itself: data stays Undefined and the status decides.
  if (err.error == QJsonParseError::NoError)
    response.data = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
  else
    response.data = QJsonValue(QJsonValue::Undefined);

  // The order matters: a refused redirect is reported as such whatever status came with it, then a
  // missing status as a transport failure, and last a status outside 200 to 299. A 204 therefore
  // succeeds, while a 404 throws badResponse with the reply attached.
  std::optional<HttpClientError> error;
  if (const QUrl refused = redirects::refusedTarget(reply); refused.isValid())
    error.emplace(ErrorKind::badResponse, redirects::refusalText(refused), response);
  else if (response.statusCode == 0)
    error.emplace(kindOf(reply->error()), reply->errorString());
  else if (response.statusCode < 200 || response.statusCode > 299)
    error.emplace(ErrorKind::badResponse, QStringLiteral("status %1").arg(response.statusCode), response);
  if (!error) co_return response;
  // A handler that rejects stops the later ones from running. It can't swallow the error, which is
  // thrown either way.
  for (const auto& i : interceptors_)
    if (i.onError && i.onError(*error) == ErrorDecision::reject) break;
  throw *error;
}

// The path is joined to the base URL as plain text, so the slash between them must come from one
// of the two.
QCoro::Task<ApiResponse> APIService::post(FormMap body, QString path) {
  ApiRequest r;
  r.method = QStringLiteral("POST");
  r.url = QUrl(baseUrl() + path);
  r.form = std::move(body);
  r.headers.set(QStringLiteral("encrypt"), QStringLiteral("true"));
  co_return co_await send(std::move(r));
}

// Takes no path: its one target is the IP echo address, asked for a JSON answer.
QCoro::Task<ApiResponse> APIService::get() {
  ApiRequest r;
  r.method = QStringLiteral("GET");
  QUrl url(AppSettings::ipEchoUrl());
  QUrlQuery q(url);
  q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
  url.setQuery(q);
  r.url = url;
  r.headers.set(QStringLiteral("encrypt"), QStringLiteral("true"));
  co_return co_await send(std::move(r));
}

// Failures derived from std::exception are logged and become an empty result, so the caller need
// not handle them.
QCoro::Task<std::optional<QString>> AuthRepository::getPublicIpAddress() {
  try {
    ApiResponse r = co_await APIService::instance().get();
    if (r.statusCode != 200) co_return std::nullopt;
    QJsonValue ip = r.data.toObject().value(QStringLiteral("ip"));
    std::optional<QString> address = ip.isString() ? std::optional<QString>(ip.toString()) : std::nullopt;
    // A 200 reply without a text "ip" writes an empty string over the stored address; a failed
    // request leaves the cell as it was.
    LocalStore::ipAddress()(address.value_or(QString()));
    co_return address;
  } catch (const std::exception& e) {
    logE(QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

}  // namespace fenmark
