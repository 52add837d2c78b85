#include "app/data/services/image_picker_service.h"

#include <QFileInfo>
#include <exception>

#include "app/data/config/app_logger.h"
#include "platform/plugins/file_picker/file_picker.h"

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
    co_return path;
  } catch (const std::exception& e) {
    logE(QStringLiteral("Image picker error: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}
