#include "app/modules/library/repository/library_repository.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "app/data/config/app_logger.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/utils/common_toast.h"

namespace {
QString enc(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
}  // namespace

QCoro::Task<std::optional<LibraryListResponse>> LibraryRepositoryImpl::getLibraryImages(QString userId) {
  const QJsonValue reply = co_await ApiClient::instance().get(QStringLiteral("library?user_id=") + enc(userId));
  if (reply.isUndefined() || reply.isNull()) co_return std::nullopt;
  co_return LibraryListResponse::fromJson(reply.toObject());
}

QCoro::Task<std::optional<LibraryDeleteResponse>> LibraryRepositoryImpl::deleteImage(QString imageId, QString userId) {
  const QJsonValue reply = co_await ApiClient::instance().get(QStringLiteral("delete_image?user_id=") + enc(userId) +
                                                              QStringLiteral("&image_id=") + enc(imageId));
  if (reply.isUndefined() || reply.isNull()) co_return std::nullopt;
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
  const QString type = contentType.toLower().section(u';', 0, 0).trimmed();
  const auto it = table.find(type);
  if (it == table.end()) return std::nullopt;
  return *it;
}

QString LibraryRepositoryImpl::saveName(const QString& fileName, const QString& extension) {
  static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_\\s]+"));
  QString name = fileName;
  name.replace(others, QStringLiteral("_"));
  name.replace(u' ', u'_');
  name = name.trimmed();
  if (!name.toLower().endsWith(u'.' + extension.toLower())) name += u'.' + extension;
  return name;
}

QString LibraryRepositoryImpl::downloadFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!downloads.isEmpty()) return downloads;
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QCoro::Task<> LibraryRepositoryImpl::downloadImage(QString url, QString fileName) {
  try {
    const HttpResponse response = co_await ApiClient::instance().getRaw(url, {}, /*useInterceptors=*/false);
    if (response.statusCode != 200) {
      MyToast::myShowToast(QStringLiteral("Download failed."), 2);
      logE(QStringLiteral("❌ HTTP error: ") + QString::number(response.statusCode));
      co_return;
    }
    const QString contentType = response.headers.get(QStringLiteral("content-type")).value_or(QString());
    const QString extension = _getExtensionFromContentType(contentType).value_or(QStringLiteral("file"));
    const QString name = saveName(fileName, extension);
    if (contentType.trimmed().isEmpty()) {
      MyToast::myShowToast(QStringLiteral("Unknown content type."), 2);
      logE(QStringLiteral("❌ Missing content-type header"));
      co_return;
    }
    const QString folder = downloadFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("no folder to save into");
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit())
      throw std::runtime_error(file.errorString().toStdString());
    MyToast::myShowToast(QStringLiteral("File saved to ") + QDir::toNativeSeparators(path), 1);
  } catch (const std::exception& e) {
    logE(QStringLiteral("❌ File download error: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Download failed."), 2);
  }
}
