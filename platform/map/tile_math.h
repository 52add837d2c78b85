// Spherical (Web) Mercator, the projection of raster map tiles: a point on the globe to its pixel
// on the world map at a zoom (256 << zoom pixels square), and back.
#pragma once

#include <QHashFunctions>
#include <QPointF>

namespace map {

constexpr int kTileSize = 256;
constexpr double kMaxLatitude = 85.0511287798066;  // the square world map's edge

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const GeoPoint&) const = default;
};

// The world map's side in pixels at `zoom` (fractional zooms give fractional sides).
double worldSize(double zoom);
// The pixel of `point` on the world map at `zoom`; latitudes beyond the map's edge are clamped.
QPointF project(const GeoPoint& point, double zoom);
GeoPoint unproject(const QPointF& pixel, double zoom);

struct TileId {
  int z = 0, x = 0, y = 0;
  bool operator==(const TileId&) const = default;
  // The tile that covers this one at zoom z - 1.
  TileId parent() const { return {z - 1, x >> 1, y >> 1}; }
  bool isValid() const { return z >= 0 && z <= 30 && x >= 0 && y >= 0 && x < (1 << z) && y < (1 << z); }
};

inline size_t qHash(const TileId& t, size_t seed = 0) { return qHashMulti(seed, t.z, t.x, t.y); }

}  // namespace map
