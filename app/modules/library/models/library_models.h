// The library's records: one generated image, the list reply and the delete reply. Every field
// is an optional text; a present value of another type fails the whole record (fromJson throws).
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace library {

// An image of the library (a record of its own, not the chat's image record).
struct ImageModel {
  std::optional<QString> id;
  std::optional<QString> userId;
  std::optional<QString> chatId;
  std::optional<QString> prompt;
  std::optional<QString> s3Url;
  std::optional<QString> isFav;
  std::optional<QString> isDeleted;
  std::optional<QString> uploadedAt;

  static ImageModel fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  bool operator==(const ImageModel&) const = default;
};

}  // namespace library

struct LibraryListResponse {
  std::optional<QString> status;
  QList<library::ImageModel> images;  // an absent key gives none

  static LibraryListResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct LibraryDeleteResponse {
  std::optional<QString> status;
  std::optional<QString> message;

  static LibraryDeleteResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
