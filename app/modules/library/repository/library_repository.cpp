/*
 * Asks the backend for the image list or a deletion, and saves a picture to disk. Both JSON calls
 * return nothing for an undefined or null reply and let exceptions from the models reach the
 * caller, while downloadImage reports its outcomes as toasts. A download's file name is settled
 * only once the content type is known, by a callback that joins _getExtensionFromContentType and
 * saveName.
 */
#include "app/modules/library/repository/library_repository.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include "app/data/config/app_logger.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/file_download.h"
#include "app/utils/common_toast.h"

namespace {
// Keeps an id from breaking the query: "a&b" becomes "a%26b". The encoded form is plain ASCII, so
// fromLatin1 loses nothing.
QString enc(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
}  // namespace

QCoro::Task<std::optional<LibraryListResponse>> LibraryRepositoryImpl::getLibraryImages(QString userId) {
  // The raw response is used because the status must be checked before the body is parsed.
  const HttpResponse response = co_await ApiClient::instance().getRaw(QStringLiteral("library?user_id=") + enc(userId));
  // An error status is a failure (the error state), never an empty library.
  if (response.statusCode >= 400)
    throw std::runtime_error("the library request failed with HTTP status " + std::to_string(response.statusCode));
  const QJsonValue reply = ApiClient::_parseBody(response);
  if (reply.isUndefined() || reply.isNull()) co_return std::nullopt;
  co_return LibraryListResponse::fromJson(reply.toObject());
}

QCoro::Task<std::optional<LibraryDeleteResponse>> LibraryRepositoryImpl::deleteImage(QString imageId, QString userId) {
  const QJsonValue reply = co_await ApiClient::instance().get(QStringLiteral("delete_image?user_id=") + enc(userId) +
                                                              QStringLiteral("&image_id=") + enc(imageId));
  if (reply.isUndefined() || reply.isNull()) co_return std::nullopt;
  // A reply that is not an object reads as an empty one, so it has no status and the controller
  // does not take it for a success.
  co_return LibraryDeleteResponse::fromJson(reply.toObject());
}

std::optional<QString> LibraryRepositoryImpl::_getExtensionFromContentType(const QString& contentType) {
  static const QHash<QString, QString> table{
      {"application/pdf", "pdf"},
      {"image/png", "png"},
      {"image/jpeg", "jpg"},
      {"image/jpg", "jpg"},
      {"image/gif", "gif"},
      {"text/plain", "txt"},
      {"text/html", "html"},
      {"application/zip", "zip"},
      {"application/json", "json"},
      {"application/msword", "doc"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
      {"application/vnd.ms-excel", "xls"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
  };
  // The table's keys are bare lower-case types, so "Text/HTML ; charset=utf-8" must first become
  // "text/html" to give "html".
  const QString type = contentType.toLower().section(u';', 0, 0).trimmed();
  const auto it = table.find(type);
  if (it == table.end()) return std::nullopt;
  return *it;
}

// For example "varnel_2026-01-02 03:04:05.678" with "png" becomes
// "varnel_2026_01_02_03_04_05_678.png": dashes, colons and the dot go in the first replacement,
// the space in the second.
QString LibraryRepositoryImpl::saveName(const QString& fileName, const QString& extension) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_\\s]+"));
  QString name = fileName;
  name.replace(others, QStringLiteral("_"));
  name.replace(u' ', u'_');
  name = name.trimmed();
  if (!name.toLower().endsWith(u'.' + extension.toLower())) name += u'.' + extension;
  return name;
}

QString LibraryRepositoryImpl::downloadFolder() { return file_download::downloadFolder(); }

QCoro::Task<> LibraryRepositoryImpl::downloadImage(QString url, QString fileName) {
  // The picture's own address, fetched as it stands and written to disk as it arrives; the name
  // follows the reply's content type, and a taken name gets the next free one.
  file_download::NameFor nameFor = [fileName](const QString& contentType) -> QString {
    // A blank content type gives no name, whereas an unknown one is still saved, with the
    // extension "file".
    if (contentType.trimmed().isEmpty()) return {};
    return saveName(fileName, _getExtensionFromContentType(contentType).value_or(QStringLiteral("file")));
  };
  const file_download::Outcome outcome =
      co_await file_download::fetchInto(QUrl(url), downloadFolder(), std::move(nameFor));
  // Only incomplete and failed leave the switch, to share the report below it. There is no
  // default, so a value added to Result would end there too.
  switch (outcome.result) {
    case file_download::Result::saved:
      MyToast::myShowToast(QStringLiteral("File saved to ") + QDir::toNativeSeparators(outcome.path), 1);
      co_return;
    case file_download::Result::notOk:
      MyToast::myShowToast(QStringLiteral("Download failed."), 2);
      // The user sees only a general message; the HTTP status goes to the log.
      logE(QStringLiteral("❌ HTTP error: ") + QString::number(outcome.status));
      co_return;
    case file_download::Result::refused:
      MyToast::myShowToast(QStringLiteral("Unknown content type."), 2);
      logE(QStringLiteral("❌ Missing content-type header"));
      co_return;
    case file_download::Result::incomplete:
    case file_download::Result::failed:
      break;
  }
  logE(QStringLiteral("❌ File download error: ") + outcome.error);
  MyToast::myShowToast(QStringLiteral("Download failed."), 2);
}
