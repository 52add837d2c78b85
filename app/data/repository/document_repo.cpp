/*
 * Asks the backend to make a document and builds the path it is fetched from, using the file name
 * that the first step returned.
 */
#include "app/data/repository/document_repo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "app/data/config/app_logger.h"
#include "app/data/remote/api_service/api_client.h"

QCoro::Task<std::optional<QString>> DocumentRepository::requestDocument(DownloadPromptReq request) {
  // A map body goes out as its JSON text.
  FormMap body;
  const QJsonObject fields = request.toJson();
  // Only these three fields are sent, in this order; one that is missing or not text goes out
  // empty.
  for (const char* key : {"prompt", "response", "format"})
    body.append({QString::fromLatin1(key), fields.value(QLatin1String(key)).toString()});
  const QJsonValue reply = co_await ApiClient::instance().post(QStringLiteral("getDocument"), body);
  logD(QStringLiteral("api response ") +
       (reply.isObject() ? QString::fromUtf8(QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact))
                         : reply.toVariant().toString()));
  if (reply.isUndefined() || reply.isNull()) {
    logD(QStringLiteral("get document response = null"));
    co_return std::nullopt;
  }
  // A reply that is no object becomes an empty map and so counts as naming no file.
  const QJsonObject map = reply.toObject();
  if (!map.contains(QLatin1String("filename"))) co_return std::nullopt;
  co_return map.value(QLatin1String("filename")).toString();
}

QString DocumentRepository::downloadPath(const QString& fileName) {
  // Slashes are encoded too, so the name cannot add path segments: "a/b c.pdf" becomes
  // "a%2Fb%20c.pdf".
  return QStringLiteral("document_download/") + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}
