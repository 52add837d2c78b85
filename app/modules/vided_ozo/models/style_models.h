// The style request and its reply: the answers as the two multipart forms (men's and women's
// keys), and the recommended look with its products.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/data/remote/api_service/http_types.h"

struct StyleRequestModel {
  QString uid;  // "" when the design module's session holds no user
  QString firstName;
  QString gender;
  QString imagePath;  // the photo's path as the field holds it
  QStringList preferences;
  QStringList clothesType;
  QString weight;
  QString heightFeet;
  QString heightInches;
  QString shape;

  // The men's keys ("preferences", "weightM", "ftM", "InM" = the inches or "0", "shape").
  FormMap toMenJson() const;
  // The women's keys ("preferences_women", "weight", "ft", "In" = the inches as stored, "shape_women").
  FormMap toWomenJson() const;
};

// One product of a recommended look. Reading fails (throws) on a value of another JSON type.
struct ProductDetail {
  std::optional<int> id;
  std::optional<double> price;
  std::optional<QString> linkString, titleString, descriptionString, redirectUrl, campaignId, expectedcpc, lastmodified,
      imageSmall, imageZoom, productName, merchant, availability, currency, category, brand, masterCategory,
      categoryDisplay, feedName, sku, feature;

  static ProductDetail fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // "$" and the price with two decimals, or "$" alone without a price.
  QString priceText() const;
};

struct StyleResponseModel {
  std::optional<bool> status;
  std::optional<QString> image;  // the look's picture
  QList<ProductDetail> productDetails;

  static StyleResponseModel fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
