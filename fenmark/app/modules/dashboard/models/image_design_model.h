// The reply of a design request: whether it succeeded, the redesigned image's address and the
// matching products. Every key is optional; a value of another type fails the whole reply.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace fenmark {

struct ProductDetail {
  std::optional<QString> id, linkString, titleString, descriptionString, redirectUrl, campaignId, expectedcpc,
      imageSmall, imageZoom, productName, merchant, price, availability, currency, category, brand, masterCategory,
      categoryDisplay, feedName, sku;
  std::optional<QDateTime> lastmodified;

  // Throws std::invalid_argument on a value of the wrong type or a date-time that does not parse.
  static ProductDetail fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct ImageDesignModel {
  std::optional<bool> status;
  std::optional<QString> image;
  QList<ProductDetail> productDetails;

  static ImageDesignModel fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  bool operator==(const ImageDesignModel& o) const { return toJson() == o.toJson(); }
};

}  // namespace fenmark
