// The places of a turn as a vertical list of cards; a tap on a card hands its position and place
// to the owner.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "app/modules/chat/models/map_data.h"

class MapTile;

class NearbyList : public QWidget {
  Q_OBJECT
 public:
  using Selected = std::function<void(int position, const MapData& place)>;
  NearbyList(QList<MapData> places, Selected onSelected, QWidget* parent = nullptr);
  const QList<MapTile*>& tiles() const { return _tiles; }

 private:
  QList<MapTile*> _tiles;
};
