/*
 * Sends HTTP requests through one shared client and decodes the replies. A call builds an
 * HttpRequest from path, body and headers; run takes it through the interceptors and send, and
 * decodeBody turns the received bytes into a JSON value for get and post, while the raw variants
 * return the response itself. initialize has to come before instance, because both work on the
 * same single slot. downloadAndSaveFile calls send directly, without interceptors, and hands the
 * bytes to the file saver. The functions at the end read a renewed access token from a reply and
 * store it in the session.
 */
#include "app/data/remote/api_service/api_client.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/multipart_body.h"
#include "app/data/remote/api_service/redirect_guard.h"
#include "app/data/remote/api_service/reply_limits.h"
#include "app/utils/ordered_json.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/file_saver/file_saver.h"

namespace {
// The client is a static inside the function, so it exists from the first call on, whatever the
// order in which other statics are set up. It is empty until initialize fills it.
std::unique_ptr<ApiClient>& slot() {
  static std::unique_ptr<ApiClient> client;
  return client;
}

// Gives the text a form field carries. A missing value goes out as the word "null", and lists are
// handled by recursion, so a list of 1 and true becomes "[1, true]".
QString textForm(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("null");
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // A list is its items' text forms between brackets ("[a, b]"); QVariant gives "" for it.
  if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) {
    QStringList items;
    for (const QVariant& item : v.toList()) items.append(textForm(item));
    return u'[' + items.join(QStringLiteral(", ")) + u']';
  }
  return v.toString();
}

QJsonValue toJson(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QJsonValue::Null;
  if (v.canConvert<QJsonValue>() && (v.typeId() == QMetaType::QJsonValue || v.typeId() == QMetaType::QJsonObject ||
                                     v.typeId() == QMetaType::QJsonArray))
    return v.toJsonValue();
  return QJsonValue::fromVariant(v);
}

QByteArray withCharset(const QString& type) {
  // A type that already names a charset is kept as it is; "text/plain" becomes "text/plain;
  // charset=utf-8".
  if (type.contains(QLatin1String("charset"), Qt::CaseInsensitive)) return type.toUtf8();
  return (type + QStringLiteral("; charset=utf-8")).toUtf8();
}

}  // namespace

QByteArray formUrlEncoded(const QList<QPair<QString, QString>>& fields) {
  // Each key and value percent-encoded whole as UTF-8: the unreserved characters stay, everything
  // else (a space, "+", "&", "=", "%", "#") goes as %XX, so that no value reads as another.
  QByteArray form;
  // The fields keep their order, and a repeated key is sent repeatedly. The key q with the value
  // "a b&c" gives q=a%20b%26c.
  for (const auto& [key, value] : fields) {
    if (!form.isEmpty()) form += '&';
    form += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  return form;
}

namespace {
// A failure of the transport, not an answer: nothing arrived, or the reply broke off on the way
// (a connection closed or timed out inside the body). An error that only reports the reply's
// own status (404, 500) is an answer like any other.
bool isTransportFailure(QNetworkReply* reply) {
  const QNetworkReply::NetworkError error = reply->error();
  if (error == QNetworkReply::NoError) return false;
  // Without a status the attribute is an invalid QVariant, which reads as 0, so no answer arrived
  // at all.
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) return true;
  // With a status, only the network layer's errors (a connection closed, a time-out) and a
  // broken framing say the body did not arrive whole; the others name the status itself (400
  // comes as ProtocolInvalidOperationError).
  return error < QNetworkReply::ProxyConnectionRefusedError || error == QNetworkReply::ProtocolFailure;
}
}  // namespace

ApiClient::ApiClient(QString baseUrl, HeaderMap defaultHeaders, QList<std::shared_ptr<HttpInterceptor>> interceptors)
    : baseUrl_(std::move(baseUrl)),
      defaultHeaders_(std::move(defaultHeaders)),
      interceptors_(std::move(interceptors)) {}

void ApiClient::initialize(HeaderMap defaultHeaders, QList<std::shared_ptr<HttpInterceptor>> interceptors) {
  // The first call wins: a later one returns here and its headers and interceptors are dropped.
  // The base address is likewise read once, when the client is made.
  if (slot()) return;
  slot().reset(new ApiClient(ApiUrl::baseUrl(), std::move(defaultHeaders), std::move(interceptors)));
}

// The reference points into the slot, so it must not be kept across resetForTests.
ApiClient& ApiClient::instance() {
  if (!slot()) throw std::logic_error("HttpClient not initialized. Call HttpClient.initialize() first.");
  return *slot();
}

bool ApiClient::isInitialized() { return slot() != nullptr; }
void ApiClient::resetForTests() { slot().reset(); }

// A full address is used unchanged. Anything else is appended to the base address with no slash
// added, so one of the two has to bring it.
QString ApiClient::resolve(const QString& path) const {
  if (path.startsWith(QLatin1String("https://")) || path.startsWith(QLatin1String("http://"))) return path;
  return baseUrl_ + path;
}

// The content type decides how the body is encoded: parts for multipart/form-data, percent-encoded
// pairs for a form, and otherwise plain text or JSON according to the type of the body. A
// multipart request leaves here as a list of parts, which send later turns into bytes.
HttpRequest ApiClient::buildRequest(const QString& method, const QString& path, const ApiBody& body,
                                    const HeaderMap& headers, bool useDefaultHeaders) const {
  HttpRequest r;
  r.method = method;
  r.url = QUrl(resolve(path));
  // Only the exact key selects the encoding.
  QString contentType;
  for (const auto& [k, v] : headers.items())
    if (k == QLatin1String("Content-Type")) contentType = v;
  // The default content type selects the encoding even when useDefaultHeaders is false and the
  // default headers themselves are left out.
  if (contentType.isEmpty())
    for (const auto& [k, v] : defaultHeaders_.items())
      if (k == QLatin1String("Content-Type")) contentType = v;

  if (useDefaultHeaders)
    for (const auto& [k, v] : defaultHeaders_.items()) r.headers.set(k, v);
  // The caller's headers are set after the defaults, so that the call has the last word on a name
  // found in both.
  for (const auto& [k, v] : headers.items()) r.headers.set(k, v);

  if (contentType.contains(QLatin1String("multipart/form-data"))) {
    r.multipart = true;
    if (const auto* map = std::get_if<FormMap>(&body)) {
      for (const auto& [key, value] : *map) {
        if (value.canConvert<FileRef>() && value.typeId() == qMetaTypeId<FileRef>()) {
          const QString p = value.value<FileRef>().path;
          QFileInfo fi(p);
          // A file that does not exist is logged and left out, and the remaining parts are still
          // sent.
          if (!fi.exists()) {
            logI(QStringLiteral("File not found at: ") + p);
            continue;
          }
          r.parts.append(FilePart{key, fi.fileName(), p, {}, fi.size(), QStringLiteral("image/jpeg")});
        } else if (value.typeId() == QMetaType::QByteArray) {
          QByteArray bytes = value.toByteArray();
          // No type is asked for a byte list: it goes with what its bytes are.
          r.parts.append(FilePart{key, {}, {}, bytes, bytes.size(), MultipartBody::contentTypeOf(bytes)});
        } else {
          r.parts.append(TextPart{key, textForm(value)});
        }
      }
    }
    return r;
  }

  auto setType = [&](const QString& type) {
    r.headers.set(QStringLiteral("Content-Type"), QString::fromUtf8(withCharset(type)));
  };
  if (contentType.contains(QLatin1String("application/x-www-form-urlencoded"))) {
    if (const auto* map = std::get_if<FormMap>(&body)) {
      QList<QPair<QString, QString>> fields;
      for (const auto& [key, value] : *map) fields.append({key, textForm(value)});
      r.body = formUrlEncoded(fields);
    } else if (const auto* query = std::get_if<QUrlQuery>(&body)) {
      // The items are taken fully decoded because formUrlEncoded encodes them again; a "%20" left
      // in place would go out as "%2520".
      r.body = formUrlEncoded(query->queryItems(QUrl::FullyDecoded));
    } else {
      return r;
    }
    // A type that came from the defaults is not among the request's headers when useDefaultHeaders
    // is false, so contentType stands in for it.
    setType(r.headers.get("Content-Type").value_or(contentType));
    return r;
  }

  if (const auto* text = std::get_if<QString>(&body)) {
    r.body = text->toUtf8();
    auto type = r.headers.get("Content-Type");
    setType(type && !type->isEmpty() ? *type : QStringLiteral("text/plain"));
  } else if (const auto* map = std::get_if<FormMap>(&body)) {
    // The members go out in the order the caller gave them.
    OrderedJsonObject o;
    for (const auto& [key, value] : *map) o.add(key, toJson(value));
    r.body = o.toJson();
    setType(contentType.isEmpty() ? QStringLiteral("application/json") : contentType);
  }
  return r;
}

// Sends one request and waits for its reply. An HTTP error status is returned like a success, so
// callers must look at statusCode; a transport failure, a refused redirect, an exceeded limit or a
// body cut short throws HttpException.
QCoro::Task<HttpResponse> ApiClient::send(HttpRequest request) {
  QNetworkRequest req(request.url);
  // Qt counts this timeout from the last bytes transferred, so it ends a stalled transfer and not
  // a long one that keeps moving.
  req.setTransferTimeout(AppSettings::httpTimeoutMs());
  // A request with the session keeps it with its own origin; one without follows any redirect
  // that is no less safe (a download the backend hands to a file host, the IP echo).
  const bool withSession = request.headers.contains(QStringLiteral("Authorization")) ||
                           request.headers.contains(QStringLiteral("X-Refresh-Token"));
  if (withSession)
    redirects::verifyEach(req);
  else
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  std::unique_ptr<QIODevice> multipart;
  QByteArray multipartType;
  if (request.multipart) {
    MultipartBody body;
    for (const auto& entry : request.parts) {
      if (const auto* t = std::get_if<TextPart>(&entry)) {
        body.addField(t->name, t->value);
      } else {
        const auto& f = std::get<FilePart>(entry);
        // A FilePart carries either a path or the bytes themselves; buildRequest sets the path
        // only for a FileRef, so an empty path means bytes.
        if (!f.path.isEmpty())
          body.addFile(f.name, f.fileName, f.path, f.contentType);
        else
          body.addBytes(f.name, f.fileName, f.bytes, f.contentType);
      }
    }
    try {
      multipart.reset(body.open(nullptr));
    } catch (const std::exception& e) {
      // A body that cannot be opened is reported as an HttpException, the same type as the other
      // failures of send.
      throw HttpException(QString::fromUtf8(e.what()));
    }
    multipartType = body.contentType();
    req.setHeader(QNetworkRequest::ContentLengthHeader, multipart->size());
  }
  for (const auto& [k, v] : request.headers.items()) {
    // The given Content-Type is skipped for a multipart body, because the receiver needs the
    // boundary that divides these very parts. The body's own type is set after the loop instead.
    if (request.multipart && k.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) continue;
    // An empty value goes out as an empty header (X-Refresh-Token without a refresh token): Qt
    // leaves out a header whose value is null, so it is given as a non-null empty one.
    QByteArray value = v.toUtf8();
    if (value.isNull()) value = QByteArray("");
    req.setRawHeader(k.toUtf8(), value);
  }
  if (request.multipart) req.setRawHeader("Content-Type", multipartType);
  QNetworkReply* reply = nullptr;
  const QByteArray verb = request.method.toUtf8();
  if (request.multipart) {
    reply = transport_.sendCustomRequest(req, verb, multipart.get());
    // Qt reads the device while the request is under way, so it must outlive this call. The reply
    // takes it over and deletes it with itself; up to this point the unique_ptr frees it if
    // something throws.
    multipart.release()->setParent(reply);  // read until the reply ends
  } else if (request.method == QLatin1String("GET") && request.body.isEmpty()) {
    reply = transport_.get(req);
  } else {
    reply = transport_.sendCustomRequest(req, verb, request.body);
  }
  // The coroutine goes on when the reply has finished, possibly from within the reply's own
  // signal, where Qt forbids deleting it directly. deleteLater puts that off to the event loop,
  // and the owner covers each throw below as well.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
  if (withSession) redirects::guard(reply);
  // The redirect guard and the limits are both given the reply before the wait, since its signals
  // arrive only once the event loop runs again.
  ReplyLimits limits(reply);
  co_await reply;
  // The particular causes are asked about before the general one. In the opposite order, a reply
  // stopped by a limit or a refused redirect could be reported with the network layer's text,
  // which does not name the reason.
  if (!limits.failure().isEmpty()) throw HttpException(limits.failure(), int(QNetworkReply::OperationCanceledError));
  if (const QUrl refused = redirects::refusedTarget(reply); refused.isValid())
    throw HttpException(redirects::refusalText(refused));
  if (isTransportFailure(reply)) throw HttpException(reply->errorString(), int(reply->error()));
  HttpResponse response;
  response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  for (const auto& [k, v] : reply->rawHeaderPairs()) response.headers.set(QString::fromUtf8(k), QString::fromUtf8(v));
  response.body = limits.takeBody();
  if (!limits.failure().isEmpty()) throw HttpException(limits.failure(), int(QNetworkReply::OperationCanceledError));
  // A body shorter than its announced length broke off on the way, whether or not the network
  // layer said so (it does not always, when the peer closes right after the last bytes).
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
  // HEAD, 204 and 304 replies have no body whatever length they announce, and a compressed body
  // may have been unpacked already, so its size proves nothing. In the remaining cases 1000 bytes
  // announced and 600 received is a failure.
  if (announced.isValid() && request.method != QLatin1String("HEAD") && response.statusCode != 204 &&
      response.statusCode != 304 && (encoding.isEmpty() || encoding == "identity") &&
      response.body.size() < announced.toLongLong())
    throw HttpException(QStringLiteral("The connection closed before the reply's end"),
                        int(QNetworkReply::RemoteHostClosedError));
  // The request moves into the response, so that onResponse can tell what was asked. This has to
  // stay last, because the length check above still reads request.method.
  response.request = std::move(request);
  co_return response;
}

// Runs one request through the interceptors in list order, each receiving what the one before it
// returned. An exception from onRequest is raised outside the try block and goes to the caller
// without a call of onError; one from send or onResponse is passed to onError first.
QCoro::Task<HttpResponse> ApiClient::run(HttpRequest request, bool useInterceptors) {
  if (useInterceptors)
    for (const auto& i : interceptors_) request = co_await i->onRequest(std::move(request));
  // C++ does not allow co_await inside a catch block, so the exception is kept here and the
  // interceptors are told after the block has ended.
  std::exception_ptr failure;
  try {
    HttpResponse response = co_await send(std::move(request));
    if (useInterceptors)
      for (const auto& i : interceptors_) response = co_await i->onResponse(std::move(response));
    co_return response;
  } catch (...) {
    failure = std::current_exception();
  }
  if (useInterceptors)
    for (const auto& i : interceptors_) co_await i->onError(failure, {});
  // The interceptors only hear of the failure; once they have finished, the caller still receives
  // the original exception.
  std::rethrow_exception(failure);
}

// Decodes a body by its content type. An empty body gives Undefined, which differs from a JSON
// null, a body of another type comes back as its text, and malformed JSON throws
// std::runtime_error.
QJsonValue ApiClient::_parseBody(const HttpResponse& response) {
  if (response.body.isEmpty()) return QJsonValue(QJsonValue::Undefined);
  const QString type = response.headers.get("content-type").value_or(QString());
  const bool json = type.contains(QLatin1String("application/json"));
  // An object or an array in UTF-8 is parsed from the bytes themselves, without a text copy.
  const bool utf8 = !type.contains(QLatin1String("charset"), Qt::CaseInsensitive) ||
                    type.contains(QLatin1String("charset=utf-8"), Qt::CaseInsensitive);
  if (json && utf8) {
    qsizetype at = 0;
    while (at < response.body.size() && QByteArrayView(" \t\r\n").contains(response.body.at(at))) ++at;
    // The first character after the blanks decides the way: only an object or an array can be a
    // QJsonDocument by itself. A body of nothing but blanks gives 0 and goes on to the text path.
    const char lead = at < response.body.size() ? response.body.at(at) : 0;
    if (lead == '{' || lead == '[') {
      QJsonParseError err{};
      QJsonDocument doc = QJsonDocument::fromJson(response.body, &err);
      if (err.error != QJsonParseError::NoError)
        throw std::runtime_error(("FormatException: " + err.errorString()).toStdString());
      return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
  }
  const QString text = response.text();
  if (text.isEmpty()) return QJsonValue(QJsonValue::Undefined);
  if (json) {
    QJsonParseError err{};
    // Wrapping the text lets a top-level text, number, boolean or null decode as well.
    QJsonDocument doc = QJsonDocument::fromJson(("[" + text + "]").toUtf8(), &err);
    // A bare 5 becomes [5] and is read back as 5. The text 1,2 also turns into a valid array once
    // wrapped, so the count has to be checked besides the parse error.
    if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
      throw std::runtime_error(("FormatException: " + err.errorString()).toStdString());
    return doc.array().at(0);
  }
  return text;
}

QCoro::Task<QJsonValue> ApiClient::decodeBody(const HttpResponse& response) {
  // A large reply is decoded on a worker thread, so that the window goes on answering meanwhile.
  constexpr qsizetype kDecodeAsideFrom = 256 * 1024;
  // Bodies under 262144 bytes are decoded right here, on the calling thread.
  if (response.body.size() < kDecodeAsideFrom) co_return _parseBody(response);
  // A QPromise can be moved but not copied. The shared pointer makes the lambda copyable and keeps
  // the promise alive until the worker has finished.
  auto promise = std::make_shared<QPromise<QJsonValue>>();
  QFuture<QJsonValue> future = promise->future();
  promise->start();
  // The response is captured by value, so the worker does not depend on the caller's object.
  QThreadPool::globalInstance()->start([promise, response] {
    try {
      promise->addResult(_parseBody(response));
    } catch (...) {
      // An exception must not leave a function run by the pool, so it is stored in the promise and
      // crosses to the waiting side through the future.
      promise->setException(std::current_exception());
    }
    // This runs after a result and after an exception alike; without it the co_await below would
    // not end.
    promise->finish();
  });
  co_await future;
  co_return future.result();  // rethrows a decoding failure
}

QCoro::Task<HttpResponse> ApiClient::getRaw(QString path, HeaderMap headers, bool useInterceptors) {
  HttpRequest request = buildRequest(QStringLiteral("GET"), path, {}, headers, true);
  co_return co_await run(std::move(request), useInterceptors);
}

QCoro::Task<QJsonValue> ApiClient::get(QString path, HeaderMap headers, bool useInterceptors) {
  HttpRequest request = buildRequest(QStringLiteral("GET"), path, {}, headers, true);
  // This call stays outside the try block because run already reports its own failures to onError.
  // Inside it, one failed request would be announced twice; only decoding failures are reported
  // below.
  HttpResponse response = co_await run(std::move(request), useInterceptors);
  std::exception_ptr failure;
  try {
    co_return co_await decodeBody(response);
  } catch (...) {
    failure = std::current_exception();
  }
  if (useInterceptors)
    for (const auto& i : interceptors_) co_await i->onError(failure, {});
  std::rethrow_exception(failure);
}

// Unlike getRaw, this has no switch for the interceptors: they run for each POST. The switch it
// does have concerns the default headers.
QCoro::Task<HttpResponse> ApiClient::postRaw(QString path, ApiBody body, HeaderMap headers, bool useDefaultHeaders) {
  HttpRequest request = buildRequest(QStringLiteral("POST"), path, body, headers, useDefaultHeaders);
  co_return co_await run(std::move(request), true);
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, ApiBody body, HeaderMap headers, bool useDefaultHeaders) {
  HttpRequest request = buildRequest(QStringLiteral("POST"), path, body, headers, useDefaultHeaders);
  HttpResponse response = co_await run(std::move(request), true);
  std::exception_ptr failure;
  try {
    co_return co_await decodeBody(response);
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached only when decoding failed, since the success path has already returned. As in run, the
  // interceptors are called outside the catch block, where co_await is allowed.
  for (const auto& i : interceptors_) co_await i->onError(failure, {});
  std::rethrow_exception(failure);
}

// Fetches a document and offers it for saving. Failures of the transfer, the status or the saving
// end in a log entry and a toast instead of an exception to the caller.
QCoro::Task<> ApiClient::downloadAndSaveFile(QString path, QString fileName, QString extension) {
  MyToast::myShowToast(QStringLiteral("Downloading now..."), 3);
  HttpResponse response;
  try {
    HttpRequest request;
    request.method = QStringLiteral("GET");
    // The request carries no headers, neither defaults nor session, so send lets it follow
    // redirects to other hosts. The path is always joined to the base address, so it must be
    // relative.
    request.url = QUrl(baseUrl_ + path);
    response = co_await send(std::move(request));
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Cannot download the file at the moment"), 2);
    co_return;
  }
  // send returns error statuses as normal responses. Without this check the text of an error page
  // would be saved as the document.
  if (response.statusCode != 200) {
    logE(QStringLiteral("Failed to download file: ") + response.text());
    MyToast::myShowToast(QStringLiteral("Cannot download the file at the moment"), 2);
    co_return;
  }
  const QString lower = extension.toLower();
  plugins::FileKind kind = lower == "pdf"    ? plugins::FileKind::pdf
                           : lower == "docx" ? plugins::FileKind::word
                           : lower == "txt"  ? plugins::FileKind::text
                                             : plugins::FileKind::other;
  // The extension is added only when the name does not end with it: "report" and "report.pdf" both
  // become "report.pdf" for the extension "pdf".
  QString name = fileName.endsWith("." + extension) ? fileName : fileName + "." + extension;
  try {
    const std::optional<QString> saved = co_await plugins::FileSaver::instance().saveFile(
        plugins::sanitizeFileName(name), extension, kind, response.body);
    if (saved) MyToast::myShowToast(QStringLiteral("Saved"), 1);  // a cancelled dialog says nothing
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Could not save the file: ") + QString::fromUtf8(e.what()), 2);
  }
}

// Gives none for a reply that is no object and for a token that is missing, empty or not a text,
// so a caller can tell by the optional alone whether there is a token to store.
std::optional<QString> renewedAccessToken(const QJsonValue& reply) {
  if (!reply.isObject()) return std::nullopt;
  QJsonValue t = reply.toObject().value(QStringLiteral("access_token"));
  if (!t.isString() || t.toString().isEmpty()) return std::nullopt;
  return t.toString();
}

// Replaces the access token only; the refresh token and the user are not passed on here.
void storeRenewedToken(const QString& token) { UserProvider::setAuthToken(token); }

namespace token_renewal {

// Follows the same decoding rules as other replies, but on the calling thread whatever the size.
// Malformed JSON throws, so the caller has to be ready for it.
QJsonValue replyJson(const HttpResponse& reply) { return ApiClient::_parseBody(reply); }

// The token is stored before anything is logged, and an empty logLine means that the renewal
// leaves no entry.
void renewBeforeRepeat(const QString& token, const TokenRenewal& renewal) {
  storeRenewedToken(token);
  if (!renewal.logLine().isEmpty()) logD(renewal.logLine());
}

}  // namespace token_renewal
