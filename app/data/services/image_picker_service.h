// The one image picker of the whole run, through which screens let the user choose a photo. On
// the desktop it is the platform's open-file dialog restricted to pictures; a picked JPEG or WebP
// photo is recompressed at quality 50 into a copy of the same name and format, other pictures are
// used as they are. There is no camera here.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class ImagePickerService : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The chosen picture's path, or nothing when the user cancelled. Errors are logged as
  // "Image picker error: ..." and give nothing. `fromCamera`: there is no camera on the desktop,
  // which is such an error.
  virtual QCoro::Task<std::optional<QString>> pickImage(bool fromCamera = false);

  // The file types the picker offers.
  static QStringList imageNameFilters();

  static constexpr int kPickQuality = 50;
  // The picture at `path` recompressed at `quality` into a copy of the same name and format under
  // recompressedFolder(), or `path` itself when its format takes no quality or it does not decode.
  static QString recompress(const QString& path, int quality);
  static QString recompressedFolder();
};
