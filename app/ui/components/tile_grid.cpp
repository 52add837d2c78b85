/*
 * Places tiles by arithmetic instead of a layout: cell() turns an index into a rectangle at the
 * present width. Adding a tile places it and announces the new height; a resize places them all
 * again.
 */
#include "app/ui/components/tile_grid.h"

TileGrid::TileGrid(int columns, double ratio, QWidget* parent)
    : QWidget(parent), columns_(qMax(1, columns)), ratio_(ratio > 0 ? ratio : 1.0) {
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

void TileGrid::add(QWidget* tile) {
  tile->setParent(this);
  tiles_.append(tile);
  tile->setGeometry(cell(int(tiles_.size()) - 1));
  updateGeometry();
}

int TileGrid::heightForWidth(int width) const {
  // Rounds up: 5 tiles in 2 columns make (5 + 1) / 2 = 3 rows.
  const int rows = (int(tiles_.size()) + columns_ - 1) / columns_;
  return rows == 0 ? 0 : rows * tileHeight(width) + (rows - 1) * kGap;
}

QSize TileGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void TileGrid::resizeEvent(QResizeEvent*) { place(); }

void TileGrid::place() {
  for (int i = 0; i < tiles_.size(); ++i) tiles_[i]->setGeometry(cell(i));
}

QRect TileGrid::cell(int index) const {
  const int w = tileWidth(width()), h = tileHeight(width());
  return {(index % columns_) * (w + kGap), (index / columns_) * (h + kGap), w, h};
}

// Width 600 in 3 columns gives (600 - 32) / 3 = 189; the pixel left over stays at the right.
int TileGrid::tileWidth(int width) const { return qMax(1, (width - (columns_ - 1) * kGap) / columns_); }

int TileGrid::tileHeight(int width) const { return int(tileWidth(width) / ratio_); }
