/*
 * Maps degrees to pixels on the square world map and back; a pixel means something only with the
 * zoom it was computed for.
 */
#include "platform/map/tile_math.h"

#include <algorithm>
#include <cmath>

namespace map {

double worldSize(double zoom) { return kTileSize * std::exp2(zoom); }

QPointF project(const GeoPoint& point, double zoom) {
  const double size = worldSize(zoom);
  const double lat = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
  const double x = (point.longitude + 180.0) / 360.0 * size;
  // y grows southwards from the top edge: at latitude 0 the logarithm is 0, so y is half the side,
  // 128 at zoom 0.
  const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * size;
  return {x, y};
}

GeoPoint unproject(const QPointF& pixel, double zoom) {
  const double size = worldSize(zoom);
  const double lon = pixel.x() / size * 360.0 - 180.0;
  const double n = M_PI - 2.0 * M_PI * pixel.y() / size;
  const double lat = 180.0 / M_PI * std::atan(std::sinh(n));
  return {lat, lon};
}

}  // namespace map
