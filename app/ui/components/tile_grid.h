// A grid of tiles that share one width-to-height ratio: the counters of the coins dashboard, the
// cards of the spaces page.
#pragma once

#include <QList>
#include <QWidget>

// Tiles in a fixed number of columns, `kGap` apart; the tiles split the width, each as high as
// its width over `ratio`. The grid is as high as its rows (height for width), so a column layout
// or a scroll area gives it exactly the room its tiles need.
class TileGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 16;

  TileGrid(int columns, double ratio, QWidget* parent = nullptr);
  // Takes `tile` as the next cell, row by row.
  void add(QWidget* tile);
  int columns() const { return columns_; }
  QList<QWidget*> tiles() const { return tiles_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Gives every tile its cell at the present width.
  void place();
  // The cell of the tile at `index` at the present width.
  QRect cell(int index) const;
  int tileWidth(int width) const;
  int tileHeight(int width) const;

  int columns_;
  double ratio_;
  QList<QWidget*> tiles_;
};
