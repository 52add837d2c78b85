/*
 * Turns the library's JSON into records and back. Text fields are read through optionalText and
 * written through put, so absent and null both read as no value and are both written as null. A
 * wrong type throws out of fromJson, and one bad image fails the whole list.
 */
#include "app/modules/library/models/library_models.h"

#include <QJsonArray>
#include <stdexcept>

namespace {

// An empty text counts as present. A flag sent as true instead of "true" throws, for example
// "library: is_fav is not a text".
std::optional<QString> optionalText(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) throw std::runtime_error(std::string("library: ") + key + " is not a text");
  return v.toString();
}

void put(QJsonObject& json, const char* key, const std::optional<QString>& value) {
  json.insert(QLatin1String(key), value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
}

}  // namespace

library::ImageModel library::ImageModel::fromJson(const QJsonObject& json) {
  ImageModel m;
  m.id = optionalText(json, "id");
  m.userId = optionalText(json, "user_id");
  m.chatId = optionalText(json, "chat_id");
  m.prompt = optionalText(json, "prompt");
  m.s3Url = optionalText(json, "s3_url");
  m.isFav = optionalText(json, "is_fav");
  m.isDeleted = optionalText(json, "is_deleted");
  m.uploadedAt = optionalText(json, "uploaded_at");
  return m;
}

QJsonObject library::ImageModel::toJson() const {
  QJsonObject json;
  put(json, "id", id);
  put(json, "user_id", userId);
  put(json, "chat_id", chatId);
  put(json, "prompt", prompt);
  put(json, "s3_url", s3Url);
  put(json, "is_fav", isFav);
  put(json, "is_deleted", isDeleted);
  put(json, "uploaded_at", uploadedAt);
  return json;
}

LibraryListResponse LibraryListResponse::fromJson(const QJsonObject& json) {
  LibraryListResponse r;
  r.status = optionalText(json, "status");
  const QJsonValue images = json.value(QLatin1String("images"));
  if (!images.isUndefined() && !images.isNull()) {
    // Without this check toArray would turn a wrong type into an empty array, which would pass for
    // an empty library.
    if (!images.isArray()) throw std::runtime_error("library: images is not a list");
    for (const QJsonValue& v : images.toArray()) {
      // toObject would likewise give an empty object, and so an image without any field.
      if (!v.isObject()) throw std::runtime_error("library: an image is not an object");
      r.images.append(library::ImageModel::fromJson(v.toObject()));
    }
  }
  return r;
}

// The images key is written even for an empty list, as [].
QJsonObject LibraryListResponse::toJson() const {
  QJsonObject json;
  put(json, "status", status);
  QJsonArray list;
  for (const auto& i : images) list.append(i.toJson());
  json.insert(QLatin1String("images"), list);
  return json;
}

LibraryDeleteResponse LibraryDeleteResponse::fromJson(const QJsonObject& json) {
  // The values fill the struct by position, so their order must match the order of its fields.
  return {optionalText(json, "status"), optionalText(json, "message")};
}

QJsonObject LibraryDeleteResponse::toJson() const {
  QJsonObject json;
  put(json, "status", status);
  put(json, "message", message);
  return json;
}
