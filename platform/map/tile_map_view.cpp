/*
 * Shows raster map tiles that can be dragged, zoomed and animated, with widgets on top as markers.
 * setCamera, the animation, panBy and zoomAbout change centre_ and zoom_ and then call
 * _cameraMoved, which requests tiles, places the markers, schedules a repaint and emits
 * cameraChanged. Painting does not wait for tiles: paintEvent draws what the loader holds, using
 * part of a coarser tile where it can for a missing one, and tileReady brings the next repaint.
 * Tiles exist for whole zoom levels, so they are drawn scaled by 2 to the power of zoom_ minus
 * tileZoom().
 */
#include "platform/map/tile_map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace map {

TileMapView::TileMapView(TileLoader* loader, QWidget* parent) : QWidget(parent), loader_(loader) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::OpenHandCursor);
  clock_.start();
  fadeTimer_.setInterval(16);
  connect(&fadeTimer_, &QTimer::timeout, this, [this] { update(); });
  connect(loader_, &TileLoader::tileReady, this, [this](const TileId& t) {
    if (t.z != tileZoom()) return;
    // The arrival time starts the fade; paintEvent stops the timer again once it finds no tile
    // still fading.
    arrived_.insert(t, clock_.elapsed());
    if (fadeMs_ > 0 && !fadeTimer_.isActive()) fadeTimer_.start();
    update();
  });
  camera_.setStartValue(0.0);
  camera_.setEndValue(1.0);
  connect(&camera_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    centre_ = {fromCentre_.latitude + (toCentre_.latitude - fromCentre_.latitude) * t,
               fromCentre_.longitude + (toCentre_.longitude - fromCentre_.longitude) * t};
    zoom_ = fromZoom_ + (toZoom_ - fromZoom_) * t;
    _cameraMoved();
  });
}

void TileMapView::setCamera(const GeoPoint& centre, double zoom) {
  camera_.stop();
  centre_ = centre;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  _cameraMoved();
}

void TileMapView::animateCamera(const GeoPoint& centre, double zoom, int ms, QEasingCurve curve) {
  // Stopped first, so that a new flight starts from wherever the running one has got to.
  camera_.stop();
  fromCentre_ = centre_;
  fromZoom_ = zoom_;
  toCentre_ = centre;
  toZoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  camera_.setDuration(std::max(1, ms));
  camera_.setEasingCurve(curve);
  camera_.start();
}

bool TileMapView::isAnimating() const { return camera_.state() == QAbstractAnimation::Running; }

void TileMapView::panBy(const QPointF& pixels) {
  camera_.stop();
  // The map follows the pointer, so the centre moves the opposite way: a drag of 10 pixels to the
  // right moves it 10 pixels left.
  const QPointF c = project(centre_, zoom_) - pixels;
  centre_ = unproject(c, zoom_);
  // The world repeats sideways: keep the longitude within one turn.
  centre_.longitude = std::remainder(centre_.longitude, 360.0);
  _cameraMoved();
}

void TileMapView::zoomAbout(double zoomDelta, const QPointF& anchor) {
  camera_.stop();
  // Taken before zoom_ changes, as toGeo depends on it. With an anchor 200 pixels right of the
  // middle, the new centre is then set 200 pixels left of this point.
  const GeoPoint under = toGeo(anchor);
  zoom_ = std::clamp(zoom_ + zoomDelta, kMinZoom, kMaxZoom);
  // The point under the anchor stays there.
  const QPointF moved = project(under, zoom_) - (anchor - QPointF(width() / 2.0, height() / 2.0));
  centre_ = unproject(moved, zoom_);
  _cameraMoved();
}

void TileMapView::setBackground(const QColor& color) {
  background_ = color;
  update();
}

void TileMapView::addMarker(QWidget* marker, const GeoPoint& at) {
  // The view takes the widget over, and clearMarkers deletes it. setParent hides a widget, hence
  // the show below.
  marker->setParent(this);
  markers_.append({marker, at});
  marker->show();
  _placeMarkers();
}

void TileMapView::clearMarkers() {
  for (Marker& m : markers_) delete m.widget;
  markers_.clear();
}

QList<QWidget*> TileMapView::markers() const {
  QList<QWidget*> out;
  for (const Marker& m : markers_)
    if (m.widget) out << m.widget;
  return out;
}

QPointF TileMapView::toScreen(const GeoPoint& point) const {
  QPointF d = project(point, zoom_) - project(centre_, zoom_);
  // The nearest copy of the point on the repeating world.
  const double world = worldSize(zoom_);
  // In a world 1024 pixels wide, a point 1000 pixels to the right is shown 24 pixels to the left
  // instead.
  d.setX(std::remainder(d.x(), world));
  return d + QPointF(width() / 2.0, height() / 2.0);
}

GeoPoint TileMapView::toGeo(const QPointF& screen) const {
  return unproject(project(centre_, zoom_) + (screen - QPointF(width() / 2.0, height() / 2.0)), zoom_);
}

int TileMapView::tileZoom() const { return std::clamp(int(std::lround(zoom_)), int(kMinZoom), int(kMaxZoom)); }

QSet<TileId> TileMapView::visibleTiles() const {
  QSet<TileId> out;
  const int z = tileZoom();
  // At zoom 12.4 the tiles of level 12 are drawn about 1.32 (2^0.4) times as large, so the widget
  // covers fewer of that level's pixels; hence the division by scale below.
  const double scale = std::exp2(zoom_ - z);
  const QPointF c = project(centre_, z);
  const double halfW = width() / 2.0 / scale, halfH = height() / 2.0 / scale;
  const int x0 = int(std::floor((c.x() - halfW) / kTileSize)), x1 = int(std::floor((c.x() + halfW) / kTileSize));
  const int y0 = std::max(0, int(std::floor((c.y() - halfH) / kTileSize)));
  const int y1 = std::min((1 << z) - 1, int(std::floor((c.y() + halfH) / kTileSize)));
  const int n = 1 << z;
  // The limit of n columns keeps a world narrower than the widget from being walked more than
  // once. In C++ % keeps the sign, so n is added: with n = 4, column -1 becomes 3.
  for (int x = x0; x <= x1 && x - x0 < n; ++x)
    for (int y = y0; y <= y1; ++y) out.insert({z, ((x % n) + n) % n, y});
  return out;
}

void TileMapView::_requestTiles() {
  if (width() <= 0 || height() <= 0) return;
  const QSet<TileId> wanted = visibleTiles();
  // Fetch what is in view, nearest the centre first; drop what left it.
  loader_->keepOnly(wanted);
  QList<TileId> order(wanted.begin(), wanted.end());
  const QPointF c = project(centre_, tileZoom()) / kTileSize;
  std::sort(order.begin(), order.end(), [&](const TileId& a, const TileId& b) {
    const auto d = [&](const TileId& t) { return std::hypot(t.x + 0.5 - c.x(), t.y + 0.5 - c.y()); };
    return d(a) < d(b);
  });
  for (const TileId& t : order) loader_->request(t);
}

void TileMapView::_cameraMoved() {
  _requestTiles();
  _placeMarkers();
  update();
  emit cameraChanged();
}

void TileMapView::_placeMarkers() {
  for (const Marker& m : markers_) {
    if (!m.widget) continue;
    const QPointF at = toScreen(m.at);
    const QSize size = m.widget->sizeHint().isValid() ? m.widget->sizeHint() : m.widget->size();
    m.widget->setGeometry(QRect(
        QPoint(int(std::lround(at.x() - size.width() / 2.0)), int(std::lround(at.y() - size.height() / 2.0))), size));
  }
}

const QImage* TileMapView::_fallback(const TileId& tile, QRectF* source) const {
  // A coarser tile already decoded stands in, its matching quarter (or smaller part) enlarged.
  TileId t = tile;
  for (int up = 1; up <= 4 && t.z > 0; ++up) {
    t = t.parent();
    if (const QImage* image = loader_->tile(t)) {
      // Two levels up, one tile covers 4 by 4 of these, and the low two bits of x and y give the
      // place in it: for x 13, 13 & 3 = 1 is the second column.
      const double part = double(kTileSize) / (1 << up);
      const int mask = (1 << up) - 1;
      *source = QRectF((tile.x & mask) * part, (tile.y & mask) * part, part, part);
      return image;
    }
  }
  return nullptr;
}

void TileMapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  p.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(zoom_ - std::round(zoom_)) > 1e-6);
  const int z = tileZoom();
  const int n = 1 << z;
  const double scale = std::exp2(zoom_ - z);
  const double side = kTileSize * scale;
  const QPointF c = project(centre_, z);
  const QPointF origin = QPointF(width() / 2.0, height() / 2.0) - c * scale;  // screen position of world (0,0)
  const double halfW = width() / 2.0 / scale, halfH = height() / 2.0 / scale;
  const int x0 = int(std::floor((c.x() - halfW) / kTileSize)), x1 = int(std::floor((c.x() + halfW) / kTileSize));
  const int y0 = std::max(0, int(std::floor((c.y() - halfH) / kTileSize)));
  const int y1 = std::min(n - 1, int(std::floor((c.y() + halfH) / kTileSize)));
  const qint64 now = clock_.elapsed();
  bool fading = false;
  for (int x = x0; x <= x1 && x - x0 < n; ++x) {
    for (int y = y0; y <= y1; ++y) {
      // The wrapped column names the tile, while target keeps the plain x, so columns past the
      // edge of the world still land next to their neighbours.
      const TileId id{z, ((x % n) + n) % n, y};
      const QRectF target(origin.x() + x * side, origin.y() + y * side, side, side);
      const QImage* image = loader_->tile(id);
      qreal opacity = 1.0;
      if (image && fadeMs_ > 0) {
        const auto it = arrived_.constFind(id);
        if (it != arrived_.constEnd() && now - *it < fadeMs_) {
          // With fadeMs_ at 200, a tile that arrived 50 ms ago is drawn at 0.25.
          opacity = qreal(now - *it) / fadeMs_;
          fading = true;
        }
      }
      // A coarser tile also stays beneath one that is fading in, so the background does not flash
      // through.
      if (!image || opacity < 1.0) {
        QRectF source;
        if (const QImage* coarse = _fallback(id, &source)) p.drawImage(target, *coarse, source);
      }
      if (image) {
        p.setOpacity(opacity);
        p.drawImage(target, *image);
        p.setOpacity(1.0);
      }
    }
  }
  if (!fading) fadeTimer_.stop();
  // Old arrival times are of no use once their fade is over.
  if (arrived_.size() > 512) arrived_.removeIf([&](auto it) { return now - it.value() > fadeMs_; });
}

void TileMapView::resizeEvent(QResizeEvent*) {
  _requestTiles();
  _placeMarkers();
}

void TileMapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void TileMapView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  panBy(event->position() - dragFrom_);
  // Moved on after each step, since panBy takes the distance from the last event, not from the
  // press.
  dragFrom_ = event->position();
}

void TileMapView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
}

void TileMapView::wheelEvent(QWheelEvent* event) {
  // Qt counts 120 for one notch of a usual wheel, and a notch is half a zoom level here: a delta
  // of 60 zooms by 0.25. Purely sideways scrolling gives 0 and is left to the base class.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return QWidget::wheelEvent(event);
  zoomAbout(steps * 0.5, event->position());
  event->accept();
}

}  // namespace map
