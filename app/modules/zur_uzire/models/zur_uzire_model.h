// The drive's wire records: one listing (a folder's content, the trash or the shared items), its
// folders and files, the storage use and the start of a chunked upload. Every field is optional;
// `fromJson` throws JsonFormatError for a value of the wrong type (a number where a text belongs,
// a date that does not parse), which fails the whole listing.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct Folder {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QDateTime> trashedAt;
  std::optional<QDateTime> createdAt;
  std::optional<QString> owner;
  std::optional<QString> sharedBy;

  static Folder fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct FileElement {
  std::optional<QString> id;
  std::optional<QString> fileName;
  std::optional<QString> url;
  std::optional<QDateTime> uploadedAt;
  std::optional<QDateTime> trashedAt;
  std::optional<QString> filesize;  // as the server sends it, with its unit
  std::optional<QString> owner;
  std::optional<QString> sharedBy;

  static FileElement fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct ZurUzireModel {
  // Absent in a model made without a reply; always present in one read from a reply.
  std::optional<QList<Folder>> folders;
  std::optional<QList<FileElement>> files;

  // "folders" (else "shared_folders") and "files" (else "shared_files"); empty lists when absent.
  static ZurUzireModel fromJson(const QJsonObject& json);
  // Writes "folders" and "files", never the shared keys.
  QJsonObject toJson() const;
  bool isNotEmpty() const { return (folders && !folders->isEmpty()) || (files && !files->isEmpty()); }
};

struct UsedStorage {
  std::optional<qint64> usedStorage;
  std::optional<qint64> maxStorage;

  static UsedStorage fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct UploadInitiationDetails {
  std::optional<QString> uploadId;
  std::optional<qint64> chunkSize;  // bytes of one chunk
  std::optional<qint64> totalChunks;

  static UploadInitiationDetails fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
