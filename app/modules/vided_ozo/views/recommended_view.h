// Page 10 of the style questionnaire: the recommended look (the reply's picture) beside or above
// a carousel of product cards that the controller's timer turns; a card opens its product page in
// the browser. Side by side from a window of 600 up to 1200, stacked below 600 and from 1200.
#pragma once

#include <QList>

#include "app/modules/vided_ozo/models/style_models.h"
#include "app/modules/vided_ozo/views/vided_ozo_page.h"

class AppButton;
class CommonNetworkImage;
class PageView;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// One product of the carousel.
class ProductCard : public QWidget {
  Q_OBJECT
 public:
  explicit ProductCard(const ProductDetail& product, QWidget* parent = nullptr);
  const ProductDetail& product() const { return product_; }
  AppButton* detailsButton() const { return details_; }
  QString titleText() const;
  QString descriptionText() const;
  QString priceText() const;
  QString linkText() const;
  // "See Details" and a tap on the card: the product's page, when it has one.
  void openDetails();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ProductDetail product_;
  AppButton* details_;
  QLabel* price_;
  QLabel* link_;
  QWidget* title_;
  QWidget* description_;
};

class RecommendedView : public VidedOzoPage {
  Q_OBJECT
 public:
  explicit RecommendedView(VidedOzoController* controller, QWidget* parent = nullptr);
  // True for the layout with the look and the carousel side by side.
  bool sideBySide() const { return sideBySide_; }
  static bool sideBySideFor(double windowWidth) { return windowWidth >= 600 && windowWidth < 1200; }
  CommonNetworkImage* look() const { return look_; }
  PageView* carousel() const { return carousel_; }
  QList<ProductCard*> productCards() const;
  AppButton* redesignButton() const { return redesign_; }
  void updateSize() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildCarousel();
  QLabel* title_;
  QWidget* topGap_;
  QWidget* underDivider_;
  QWidget* belowRow_;
  QBoxLayout* row_;
  QWidget* rowBox_;
  CommonNetworkImage* look_;
  QWidget* carouselBox_;
  QVBoxLayout* carouselLayout_;
  PageView* carousel_ = nullptr;
  QBoxLayout* buttonRow_;
  AppButton* redesign_;
  bool sideBySide_ = false;
};
