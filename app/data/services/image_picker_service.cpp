#include "app/data/services/image_picker_service.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <memory>

#include "app/data/config/app_logger.h"
#include "platform/plugins/file_picker/file_picker.h"

namespace {

// Formats whose writer takes a quality: a picked photo in one of them goes up recompressed.
bool lossy(const QByteArray& format) { return format == "jpeg" || format == "jpg" || format == "webp"; }

std::atomic<int> picks{0};

}  // namespace

QString ImagePickerService::recompressedFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (base.isEmpty()) base = QDir::tempPath();
  return base + QStringLiteral("/picked");
}

QString ImagePickerService::recompress(const QString& path, int quality) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QByteArray format = reader.format().toLower();
  if (!lossy(format)) return path;
  const QImage image = reader.read();
  if (image.isNull()) return path;
  const QString dir = recompressedFolder();
  if (!QDir().mkpath(dir)) return path;
  // A folder of its own per pick keeps the picked file's name, which goes up with it.
  const QString folder = dir + QLatin1Char('/') + QString::number(QDateTime::currentMSecsSinceEpoch(), 36) +
                         QLatin1Char('-') + QString::number(++picks);
  if (!QDir().mkpath(folder)) return path;
  const QString target = folder + QLatin1Char('/') + QFileInfo(path).fileName();
  QImageWriter writer(target, format == "webp" ? QByteArray("webp") : QByteArray("jpeg"));
  writer.setQuality(quality);
  if (!writer.write(image)) {
    QDir(folder).removeRecursively();
    return path;
  }
  return target;
}

QStringList ImagePickerService::imageNameFilters() {
  return {QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")};
}

QCoro::Task<std::optional<QString>> ImagePickerService::pickImage(bool fromCamera) {
  try {
    if (fromCamera) throw std::runtime_error("no camera is available on this device");
    std::optional<QString> path =
        co_await plugins::FilePicker::instance().pickFile(QStringLiteral("Choose an image"), imageNameFilters());
    if (!path) co_return std::nullopt;  // cancelled: nothing to say
    if (!QFileInfo(*path).isFile()) throw std::runtime_error("the chosen file cannot be read");
    // Recompressed at quality 50 off the UI thread (a photo can be large); a picture that cannot
    // be (another format, or one that does not decode) goes as it is.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = *path] {
      promise->addResult(recompress(source, kPickQuality));
      promise->finish();
    });
    co_return co_await done;
  } catch (const std::exception& e) {
    logE(QStringLiteral("Image picker error: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}
