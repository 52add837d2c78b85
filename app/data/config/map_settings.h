// Settings of the places map, read from the environment with the shipped values as defaults:
// - VARNEL_MAP_TILE_HOST: the tile server's host; the address is "https://{s}." + host +
//   "/{z}/{x}/{y}.png" with the subdomains a, b and c;
// - VARNEL_MAP_TILE_URL: a whole address template in place of that ("{s}", "{z}", "{x}", "{y}"),
//   e.g. the generated tiles of devserver;
// - VARNEL_MAP_USER_AGENT: the User-Agent of every tile request.
#pragma once

#include <QByteArray>
#include <QString>

namespace map {
class TileLoader;
}

class MapSettings {
 public:
  static QString tileHost();
  static QString tileUrlTemplate();
  static QByteArray userAgent();
  // The one tile loader of the run (disk cache under the data folder, "cache/tiles").
  static map::TileLoader* tileLoader();
};
