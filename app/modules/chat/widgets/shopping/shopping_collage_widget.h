// A turn's shopping offers below its answer: a collage of tilted preview pictures and a sideways
// scrolling grid of product cards, parsed from the turn's banner HTML. Every picture and card
// opens its shop page in the system browser (http and https only). Takes no space when the banner
// holds neither.
#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

#include "app/modules/chat/widgets/shopping/shopping_collage_model.h"

class AppButton;
class ChatImageWidget;
class ClampedText;
class QScrollArea;
class SourceTapTarget;

// The preview pictures side by side, each a square turned by -30 degrees (even positions) or
// +30 degrees (odd positions) about its centre.
class ShoppingCollageRow : public QWidget {
  Q_OBJECT
 public:
  // Smallest side a picture is drawn with, however many there are.
  static constexpr int kMinSide = 48;

  explicit ShoppingCollageRow(QList<ShoppingCollageModel> previews, QWidget* parent = nullptr);

  // The square side for `count` pictures in a row `width` wide: width / (2 count) - 30, never
  // below kMinSide.
  static int squareSide(int width, int count);
  void setReferenceWidth(int width);
  int side() const { return side_; }
  static qreal angleAt(int position) { return position % 2 == 0 ? -30.0 : 30.0; }
  // The picture under `point` (the topmost where two overlap), or -1.
  int pictureAt(QPointF point) const;
  // The centre of the picture at `position`.
  QPointF centreOf(int position) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void tapped(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void _load();
  QList<ShoppingCollageModel> previews_;
  QList<QPixmap> pixmaps_;
  QList<bool> failed_;
  int side_ = kMinSide;
  int decodedSide_ = 0;
  int pressed_ = -1;
};

class ShoppingCollageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ShoppingCollageWidget(const QString& bannerHtml, QWidget* parent = nullptr);

  bool isEmptyBlock() const { return previews_.isEmpty() && products_.isEmpty(); }
  const QList<ShoppingCollageModel>& previews() const { return previews_; }
  const QList<ShoppingBuyNowModel>& products() const { return products_; }
  ShoppingCollageRow* collage() const { return collage_; }
  QWidget* productGrid() const { return grid_; }
  QScrollArea* productScroll() const { return gridScroll_; }
  struct Cell {
    SourceTapTarget* card = nullptr;
    ChatImageWidget* image = nullptr;
    ClampedText* heading = nullptr;
    ClampedText* productTitle = nullptr;
    ClampedText* availability = nullptr;
    AppButton* button = nullptr;
    ClampedText* seeDetails = nullptr;
  };
  const QList<Cell>& cells() const { return cells_; }
  // The grid's height: 650 with more than two product cards, else 345.
  static int gridHeight(int productCount) { return productCount > 2 ? 650 : 345; }
  // The width and height of one product cell for a grid of `gridHeight`.
  static QSize cellSize(int gridHeight);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _buildGrid();
  void _layoutGrid();
  void applyTheme();

  QList<ShoppingCollageModel> previews_;
  QList<ShoppingBuyNowModel> products_;
  QWidget* box_ = nullptr;
  QScrollArea* collageScroll_ = nullptr;
  ShoppingCollageRow* collage_ = nullptr;
  QScrollArea* gridScroll_ = nullptr;
  QWidget* grid_ = nullptr;
  QList<Cell> cells_;
};
