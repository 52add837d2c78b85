/*
 * Stacks one MapTile per place and passes its taps on to the owner's callback; a tile's index in
 * _tiles equals the position reported.
 */
#include "app/modules/chat/widgets/map/nearby_list.h"

#include <QVBoxLayout>

#include "app/modules/chat/widgets/map/map_tile.h"

NearbyList::NearbyList(QList<MapData> places, Selected onSelected, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("nearbyList"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(30, 10, 30, 10);
  col->setSpacing(10);
  for (int i = 0; i < places.size(); ++i) {
    auto* tile = new MapTile(places[i], this);
    const MapData place = places[i];
    // Position, place and callback are captured by value because the constructor's parameters are
    // gone when a tap arrives.
    connect(tile, &MapTile::tapped, this, [onSelected, i, place] {
      if (onSelected) onSelected(i, place);
    });
    col->addWidget(tile);
    _tiles << tile;
  }
}
