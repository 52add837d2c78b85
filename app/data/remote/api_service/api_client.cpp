#include "app/data/remote/api_service/api_client.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/redirect_guard.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/file_saver/file_saver.h"

namespace {
std::unique_ptr<ApiClient>& slot() {
  static std::unique_ptr<ApiClient> client;
  return client;
}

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
  if (type.contains(QLatin1String("charset"), Qt::CaseInsensitive)) return type.toUtf8();
  return (type + QStringLiteral("; charset=utf-8")).toUtf8();
}

bool isTransportFailure(QNetworkReply* reply) {
  return reply->error() != QNetworkReply::NoError &&
         reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0;
}
}  // namespace

ApiClient::ApiClient(QString baseUrl, HeaderMap defaultHeaders, QList<std::shared_ptr<HttpInterceptor>> interceptors)
    : baseUrl_(std::move(baseUrl)),
      defaultHeaders_(std::move(defaultHeaders)),
      interceptors_(std::move(interceptors)) {}

void ApiClient::initialize(HeaderMap defaultHeaders, QList<std::shared_ptr<HttpInterceptor>> interceptors) {
  if (slot()) return;
  slot().reset(new ApiClient(ApiUrl::baseUrl(), std::move(defaultHeaders), std::move(interceptors)));
}

ApiClient& ApiClient::instance() {
  if (!slot()) throw std::logic_error("HttpClient not initialized. Call HttpClient.initialize() first.");
  return *slot();
}

bool ApiClient::isInitialized() { return slot() != nullptr; }
void ApiClient::resetForTests() { slot().reset(); }

QString ApiClient::resolve(const QString& path) const {
  if (path.startsWith(QLatin1String("https://")) || path.startsWith(QLatin1String("http://"))) return path;
  return baseUrl_ + path;
}

HttpRequest ApiClient::buildRequest(const QString& method, const QString& path, const ApiBody& body,
                                    const HeaderMap& headers, bool useDefaultHeaders) const {
  HttpRequest r;
  r.method = method;
  r.url = QUrl(resolve(path));
  // Only the exact key selects the encoding.
  QString contentType;
  for (const auto& [k, v] : headers.items())
    if (k == QLatin1String("Content-Type")) contentType = v;
  if (contentType.isEmpty())
    for (const auto& [k, v] : defaultHeaders_.items())
      if (k == QLatin1String("Content-Type")) contentType = v;

  if (useDefaultHeaders)
    for (const auto& [k, v] : defaultHeaders_.items()) r.headers.set(k, v);
  for (const auto& [k, v] : headers.items()) r.headers.set(k, v);

  if (contentType.contains(QLatin1String("multipart/form-data"))) {
    r.multipart = true;
    if (const auto* map = std::get_if<FormMap>(&body)) {
      for (const auto& [key, value] : *map) {
        if (value.canConvert<FileRef>() && value.typeId() == qMetaTypeId<FileRef>()) {
          const QString p = value.value<FileRef>().path;
          QFileInfo fi(p);
          if (!fi.exists()) {
            logI(QStringLiteral("File not found at: ") + p);
            continue;
          }
          r.files.append({key, fi.fileName(), p, {}, fi.size(), QStringLiteral("image/jpeg")});
        } else if (value.typeId() == QMetaType::QByteArray) {
          QByteArray bytes = value.toByteArray();
          r.files.append({key, {}, {}, bytes, bytes.size(), QStringLiteral("application/octet-stream")});
        } else {
          r.fields.append({key, textForm(value)});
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
      // Each key and value percent-encoded as a whole: QUrlQuery would take a "%41" typed in a
      // value for an escape and send "A".
      QByteArray form;
      for (const auto& [key, value] : *map) {
        if (!form.isEmpty()) form += '&';
        form += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(textForm(value));
      }
      r.body = form;
    } else if (const auto* query = std::get_if<QUrlQuery>(&body)) {
      r.body = query->query(QUrl::FullyEncoded).toUtf8();
    } else {
      return r;
    }
    setType(r.headers.get("Content-Type").value_or(contentType));
    return r;
  }

  if (const auto* text = std::get_if<QString>(&body)) {
    r.body = text->toUtf8();
    auto type = r.headers.get("Content-Type");
    setType(type && !type->isEmpty() ? *type : QStringLiteral("text/plain"));
  } else if (const auto* map = std::get_if<FormMap>(&body)) {
    QJsonObject o;
    for (const auto& [key, value] : *map) o.insert(key, toJson(value));
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    setType(contentType.isEmpty() ? QStringLiteral("application/json") : contentType);
  }
  return r;
}

QCoro::Task<HttpResponse> ApiClient::send(HttpRequest request) {
  QNetworkRequest req(request.url);
  req.setTransferTimeout(AppSettings::httpTimeoutMs());
  // A request with the session keeps it with its own origin; one without follows any redirect
  // that is no less safe (a download the backend hands to a file host, the IP echo).
  const bool withSession = request.headers.contains(QStringLiteral("Authorization")) ||
                           request.headers.contains(QStringLiteral("X-Refresh-Token"));
  if (withSession)
    redirects::verifyEach(req);
  else
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  std::unique_ptr<QHttpMultiPart> multipart;
  if (request.multipart) {
    multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& f : request.fields) {
      QHttpPart part;
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QStringLiteral("form-data; name=\"%1\"").arg(f.name).toUtf8());
      part.setBody(f.value.toUtf8());
      multipart->append(part);
    }
    for (const auto& f : request.files) {
      QHttpPart part;
      QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(f.name);
      if (!f.fileName.isEmpty()) disposition += QStringLiteral("; filename=\"%1\"").arg(f.fileName);
      part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition.toUtf8());
      part.setHeader(QNetworkRequest::ContentTypeHeader, f.contentType.toUtf8());
      if (!f.path.isEmpty()) {
        auto* file = new QFile(f.path, multipart.get());
        if (!file->open(QIODevice::ReadOnly)) throw HttpException(QStringLiteral("cannot read ") + f.path);
        part.setBodyDevice(file);
      } else {
        part.setBody(f.bytes);
      }
      multipart->append(part);
    }
  }
  for (const auto& [k, v] : request.headers.items()) {
    if (request.multipart && k.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) continue;
    req.setRawHeader(k.toUtf8(), v.toUtf8());
  }
  QNetworkReply* reply = nullptr;
  const QByteArray verb = request.method.toUtf8();
  if (request.multipart) {
    reply = transport_.sendCustomRequest(req, verb, multipart.get());
    multipart.release()->setParent(reply);
  } else if (request.method == QLatin1String("GET") && request.body.isEmpty()) {
    reply = transport_.get(req);
  } else {
    reply = transport_.sendCustomRequest(req, verb, request.body);
  }
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
  if (withSession) redirects::guard(reply);
  co_await reply;
  if (const QUrl refused = redirects::refusedTarget(reply); refused.isValid())
    throw HttpException(redirects::refusalText(refused));
  if (isTransportFailure(reply)) throw HttpException(reply->errorString(), int(reply->error()));
  HttpResponse response;
  response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  for (const auto& [k, v] : reply->rawHeaderPairs()) response.headers.set(QString::fromUtf8(k), QString::fromUtf8(v));
  response.body = reply->readAll();
  response.request = std::move(request);
  co_return response;
}

QCoro::Task<HttpResponse> ApiClient::run(HttpRequest request, bool useInterceptors) {
  if (useInterceptors)
    for (const auto& i : interceptors_) request = co_await i->onRequest(std::move(request));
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
  std::rethrow_exception(failure);
}

QJsonValue ApiClient::_parseBody(const HttpResponse& response) {
  const QString text = response.text();
  if (text.isEmpty()) return QJsonValue(QJsonValue::Undefined);
  if (response.headers.get("content-type").value_or(QString()).contains(QLatin1String("application/json"))) {
    QJsonParseError err{};
    // Wrapping the text lets a top-level text, number, boolean or null decode as well.
    QJsonDocument doc = QJsonDocument::fromJson(("[" + text + "]").toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || doc.array().size() != 1)
      throw std::runtime_error(("FormatException: " + err.errorString()).toStdString());
    return doc.array().at(0);
  }
  return text;
}

QCoro::Task<HttpResponse> ApiClient::getRaw(QString path, HeaderMap headers, bool useInterceptors) {
  HttpRequest request = buildRequest(QStringLiteral("GET"), path, {}, headers, true);
  co_return co_await run(std::move(request), useInterceptors);
}

QCoro::Task<QJsonValue> ApiClient::get(QString path, HeaderMap headers, bool useInterceptors) {
  HttpRequest request = buildRequest(QStringLiteral("GET"), path, {}, headers, true);
  HttpResponse response = co_await run(std::move(request), useInterceptors);
  std::exception_ptr failure;
  try {
    co_return _parseBody(response);
  } catch (...) {
    failure = std::current_exception();
  }
  if (useInterceptors)
    for (const auto& i : interceptors_) co_await i->onError(failure, {});
  std::rethrow_exception(failure);
}

QCoro::Task<HttpResponse> ApiClient::postRaw(QString path, ApiBody body, HeaderMap headers, bool useDefaultHeaders) {
  HttpRequest request = buildRequest(QStringLiteral("POST"), path, body, headers, useDefaultHeaders);
  co_return co_await run(std::move(request), true);
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, ApiBody body, HeaderMap headers, bool useDefaultHeaders) {
  HttpRequest request = buildRequest(QStringLiteral("POST"), path, body, headers, useDefaultHeaders);
  HttpResponse response = co_await run(std::move(request), true);
  std::exception_ptr failure;
  try {
    co_return _parseBody(response);
  } catch (...) {
    failure = std::current_exception();
  }
  for (const auto& i : interceptors_) co_await i->onError(failure, {});
  std::rethrow_exception(failure);
}

QCoro::Task<> ApiClient::downloadAndSaveFile(QString path, QString fileName, QString extension) {
  MyToast::myShowToast(QStringLiteral("Downloading now..."), 3);
  HttpResponse response;
  try {
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = QUrl(baseUrl_ + path);
    response = co_await send(std::move(request));
  } catch (const std::exception& e) {
    logE(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Cannot download the file at the moment"), 2);
    co_return;
  }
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

std::optional<QString> renewedAccessToken(const QJsonValue& reply) {
  if (!reply.isObject()) return std::nullopt;
  QJsonValue t = reply.toObject().value(QStringLiteral("access_token"));
  if (!t.isString() || t.toString().isEmpty()) return std::nullopt;
  return t.toString();
}

void storeRenewedToken(const QString& token) { UserProvider::setAuthToken(token); }

namespace token_renewal {

QJsonValue replyJson(const HttpResponse& reply) { return ApiClient::_parseBody(reply); }

void renewBeforeRepeat(const QString& token, const TokenRenewal& renewal) {
  storeRenewedToken(token);
  if (!renewal.logLine().isEmpty()) logD(renewal.logLine());
}

}  // namespace token_renewal
