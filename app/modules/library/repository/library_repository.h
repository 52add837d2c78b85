// The backend calls of the image library and the download of one image into the Downloads folder.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/modules/library/models/library_models.h"

class LibraryRepository {
 public:
  virtual ~LibraryRepository() = default;
  virtual QCoro::Task<std::optional<LibraryListResponse>> getLibraryImages(QString userId) = 0;
  virtual QCoro::Task<std::optional<LibraryDeleteResponse>> deleteImage(QString imageId, QString userId) = 0;
  virtual QCoro::Task<> downloadImage(QString url, QString fileName) = 0;
};

class LibraryRepositoryImpl : public LibraryRepository {
 public:
  // GET library?user_id=…; nothing for an empty reply.
  QCoro::Task<std::optional<LibraryListResponse>> getLibraryImages(QString userId) override;
  // GET delete_image?user_id=…&image_id=…; nothing for an empty reply.
  QCoro::Task<std::optional<LibraryDeleteResponse>> deleteImage(QString imageId, QString userId) override;
  // Fetches `url` as it stands (a plain GET) and writes it into the Downloads folder (the
  // documents folder when there is none) under `fileName` made safe and given the extension of
  // its content type, or the next free "name (1).ext" when that is taken; a reply shorter than it
  // announced leaves nothing. Every outcome is told as a toast; never throws.
  QCoro::Task<> downloadImage(QString url, QString fileName) override;

  // The extension of a media type ("image/png; q=1" -> "png"), or nothing for an unknown one.
  static std::optional<QString> _getExtensionFromContentType(const QString& contentType);
  // The save name: runs of anything but letters, digits, '_' and white space become one '_',
  // spaces become '_', and ".EXT" is added unless the name already ends with it (any case).
  static QString saveName(const QString& fileName, const QString& extension);
  // Where downloads go: the Downloads folder, else the documents folder ("" when neither).
  static QString downloadFolder();
};
