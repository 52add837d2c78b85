// A raster-tile map: a camera (centre and zoom) over Web Mercator tiles, panned by dragging,
// zoomed with the wheel about the pointer, and moved by animated camera moves. Widgets placed on
// the map as markers stay centred on their points. Tiles fade in as they arrive; until then a
// coarser cached tile or the background shows. Only the tiles in view are fetched.
#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/map/tile_loader.h"
#include "platform/map/tile_math.h"

namespace map {

class TileMapView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0;
  static constexpr double kMaxZoom = 19;

  // `loader` is shared between maps and must outlive this one.
  explicit TileMapView(TileLoader* loader, QWidget* parent = nullptr);

  void setCamera(const GeoPoint& centre, double zoom);
  GeoPoint centre() const { return centre_; }
  double zoom() const { return zoom_; }
  // Moves the camera from where it stands to `centre` and `zoom` over `ms`, along `curve`.
  void animateCamera(const GeoPoint& centre, double zoom, int ms, QEasingCurve curve);
  bool isAnimating() const;
  void panBy(const QPointF& pixels);
  void zoomAbout(double zoomDelta, const QPointF& anchor);

  void setBackground(const QColor& color);
  void setFadeInMs(int ms) { fadeMs_ = ms; }

  // `marker` becomes a child of the map, centred on `at`.
  void addMarker(QWidget* marker, const GeoPoint& at);
  void clearMarkers();
  QList<QWidget*> markers() const;

  QPointF toScreen(const GeoPoint& point) const;
  GeoPoint toGeo(const QPointF& screen) const;
  // The tiles the view needs now (at the zoom it draws).
  QSet<TileId> visibleTiles() const;
  int tileZoom() const;

 signals:
  void cameraChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void _cameraMoved();
  void _placeMarkers();
  void _requestTiles();
  const QImage* _fallback(const TileId& tile, QRectF* source) const;

  TileLoader* loader_;
  GeoPoint centre_;
  double zoom_ = 15;
  QColor background_{0xE0, 0xE0, 0xE0};
  int fadeMs_ = 100;
  QHash<TileId, qint64> arrived_;  // when each drawn tile arrived (ms on clock_)
  QElapsedTimer clock_;
  QTimer fadeTimer_;
  struct Marker {
    QPointer<QWidget> widget;
    GeoPoint at;
  };
  QList<Marker> markers_;
  QVariantAnimation camera_;
  GeoPoint fromCentre_, toCentre_;
  double fromZoom_ = 0, toZoom_ = 0;
  bool dragging_ = false;
  QPointF dragFrom_;
};

}  // namespace map
