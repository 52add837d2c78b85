// The records of a turn's shopping block (its banner HTML): the preview pictures that link to
// shops, and the product cards with their buy links.
#pragma once

#include <QList>
#include <QString>

class ShoppingCollageModel {
 public:
  QString imageUrl;  // never empty
  QString link;      // never empty

  // Every anchor of ".ai-ads-block" holding an "img.previewImage" with both a source and an href,
  // in document order.
  static QList<ShoppingCollageModel> extractPreviewImages(const QString& html);
  bool operator==(const ShoppingCollageModel&) const = default;
};

class ShoppingBuyNowModel {
 public:
  QString imageUrl;
  QString heading;
  QString productTitle;
  QString availability;
  QString link;
  QString seeDetails;

  // One record per ".product-card", in document order; a missing part gives an empty text.
  static QList<ShoppingBuyNowModel> extractPreviewImages(const QString& html);
  bool operator==(const ShoppingBuyNowModel&) const = default;
};
