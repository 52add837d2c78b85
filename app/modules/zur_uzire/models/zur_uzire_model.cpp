/*
 * Translates the drive's JSON replies into records with optional fields and back again. The
 * `fromJson` methods hand each key to the json_read helpers together with the record's name. A
 * listing builds its folders and files through one shared template, which also accepts the keys
 * used for shared items. The `toJson` methods write every key each time, with JSON null for an
 * unset value, so the set of keys doesn't depend on the data.
 */
#include "app/modules/zur_uzire/models/zur_uzire_model.h"

#include <QJsonArray>

#include "app/data/models/json_read.h"

using json_read::optionalDateTime;
using json_read::optionalInteger;
using json_read::optionalString;
using json_read::orNull;

namespace {

// Milliseconds are kept in the ISO text. An unset date becomes an explicit null, not an empty
// string.
QJsonValue dateOrNull(const std::optional<QDateTime>& d) {
  return d ? QJsonValue(d->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

// The list under `key`, else under `fallback`; an empty list when both are absent.
template <typename T>
QList<T> listOrShared(const QJsonObject& o, const char* key, const char* fallback) {
  QJsonValue v = o.value(QLatin1String(key));
  const char* used = key;
  // The fallback is looked at just when the first key is absent. A first key that holds something
  // other than a list is an error, even if the fallback holds a good list.
  if (json_read::absent(v)) {
    v = o.value(QLatin1String(fallback));
    used = fallback;
  }
  if (json_read::absent(v)) return {};
  // `used` names the key the value was really taken from, so the error points at "shared_files"
  // when that was the one read.
  if (!v.isArray()) json_read::fail("ZurUzireModel", used, "is not a list");
  return json_read::listOf<T>(v.toArray(), "ZurUzireModel");
}

// An unset list and an empty one both give `[]` here. A caller that must tell them apart has to
// test the optional first, as ZurUzireModel::toJson does.
template <typename T>
QJsonArray toArray(const std::optional<QList<T>>& list) {
  QJsonArray out;
  if (list)
    for (const T& item : *list) out.append(item.toJson());
  return out;
}

}  // namespace

Folder Folder::fromJson(const QJsonObject& json) {
  const char* r = "Folder";
  Folder f;
  f.id = optionalString(json, r, "id");
  f.name = optionalString(json, r, "name");
  f.trashedAt = optionalDateTime(json, r, "trashed_at");
  f.createdAt = optionalDateTime(json, r, "created_at");
  f.owner = optionalString(json, r, "owner");
  f.sharedBy = optionalString(json, r, "shared_by");
  return f;
}

QJsonObject Folder::toJson() const {
  return QJsonObject{{"id", orNull(id)},
                     {"name", orNull(name)},
                     {"trashed_at", dateOrNull(trashedAt)},
                     {"created_at", dateOrNull(createdAt)},
                     {"owner", orNull(owner)},
                     {"shared_by", orNull(sharedBy)}};
}

FileElement FileElement::fromJson(const QJsonObject& json) {
  const char* r = "FileElement";
  FileElement f;
  f.id = optionalString(json, r, "id");
  f.fileName = optionalString(json, r, "file_name");
  f.url = optionalString(json, r, "url");
  f.uploadedAt = optionalDateTime(json, r, "uploaded_at");
  f.trashedAt = optionalDateTime(json, r, "trashed_at");
  f.filesize = optionalString(json, r, "filesize");
  f.owner = optionalString(json, r, "owner");
  f.sharedBy = optionalString(json, r, "shared_by");
  return f;
}

QJsonObject FileElement::toJson() const {
  return QJsonObject{{"id", orNull(id)},
                     {"file_name", orNull(fileName)},
                     {"url", orNull(url)},
                     {"uploaded_at", dateOrNull(uploadedAt)},
                     {"trashed_at", dateOrNull(trashedAt)},
                     {"filesize", orNull(filesize)},
                     {"owner", orNull(owner)},
                     {"shared_by", orNull(sharedBy)}};
}

ZurUzireModel ZurUzireModel::fromJson(const QJsonObject& json) {
  ZurUzireModel m;
  // Each kind picks its key by itself: a reply with "folders" and "shared_files" fills both lists.
  m.folders = listOrShared<Folder>(json, "folders", "shared_folders");
  m.files = listOrShared<FileElement>(json, "files", "shared_files");
  return m;
}

QJsonObject ZurUzireModel::toJson() const {
  // Unset lists are written as null and empty ones as `[]`. Reading either back gives a list that
  // is set.
  return QJsonObject{{"folders", folders ? QJsonValue(toArray(folders)) : QJsonValue(QJsonValue::Null)},
                     {"files", files ? QJsonValue(toArray(files)) : QJsonValue(QJsonValue::Null)}};
}

UsedStorage UsedStorage::fromJson(const QJsonObject& json) {
  UsedStorage s;
  s.usedStorage = optionalInteger(json, "UsedStorage", "used_storage");
  s.maxStorage = optionalInteger(json, "UsedStorage", "max_storage");
  return s;
}

QJsonObject UsedStorage::toJson() const {
  return QJsonObject{{"used_storage", orNull(usedStorage)}, {"max_storage", orNull(maxStorage)}};
}

UploadInitiationDetails UploadInitiationDetails::fromJson(const QJsonObject& json) {
  const char* r = "UploadInitiationDetails";
  UploadInitiationDetails d;
  // This reader lets the three values be missing. `_initiateUpload` doesn't use it, because there
  // they are required.
  d.uploadId = optionalString(json, r, "uploadId");
  d.chunkSize = optionalInteger(json, r, "chunkSize");
  d.totalChunks = optionalInteger(json, r, "totalChunks");
  return d;
}

QJsonObject UploadInitiationDetails::toJson() const {
  return QJsonObject{
      {"uploadId", orNull(uploadId)}, {"chunkSize", orNull(chunkSize)}, {"totalChunks", orNull(totalChunks)}};
}
