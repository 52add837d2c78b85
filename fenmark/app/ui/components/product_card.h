// One matching product: its picture, title and description, its price, and a tap that opens the
// product's page in the system browser.
#pragma once

#include <QAbstractButton>
#include <optional>

#include "fenmark/app/modules/dashboard/models/image_design_model.h"

class CommonNetworkImage;

namespace fenmark {

class DesignLabel;

class ProductCard : public QAbstractButton {
  Q_OBJECT
 public:
  // `phoneMeasure`: the view's responsive measure says phone (nothing: no measure given); the card
  // is then 345 px wide, else as wide as its place.
  ProductCard(const ProductDetail& product, std::optional<bool> phoneMeasure = std::nullopt, QWidget* parent = nullptr);

  CommonNetworkImage* picture() const { return picture_; }
  DesignLabel* priceLabel() const { return price_; }
  DesignLabel* titleLabel() const { return title_; }
  const ProductDetail& product() const { return product_; }

  // The price line: the currency ("$" when absent) directly followed by the price; empty without a price.
  static QString priceText(const ProductDetail& product);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProductDetail product_;
  CommonNetworkImage* picture_ = nullptr;
  DesignLabel* title_ = nullptr;
  DesignLabel* description_ = nullptr;
  DesignLabel* price_ = nullptr;
};

}  // namespace fenmark
