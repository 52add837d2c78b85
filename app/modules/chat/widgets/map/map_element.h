// The places of a turn above its answer: a tile map with a numbered marker per place, a List/Map
// switch, in Map mode a strip of place cards to swipe through (the camera follows the card), in
// List mode the cards listed below the map (a tap scrolls the thread to the answer and moves the
// camera to the place). A tap on a marker shows the place's card beside it.
#pragma once

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/modules/chat/models/map_data.h"
#include "platform/map/tile_math.h"

class ChatController;
class MapTile;
class NearbyList;
class QAbstractButton;
namespace map {
class TileMapView;
}

// A two-segment switch: a thumb under the chosen segment.
class SegmentSwitch : public QWidget {
  Q_OBJECT
 public:
  SegmentSwitch(QStringList labels, QWidget* parent = nullptr);
  int value() const { return _value; }
  void setValue(int value);
  QRect segmentRect(int index) const;
  QSize sizeHint() const override;

 signals:
  void valueChanged(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStringList _labels;
  int _value = 0;
};

// Pages side by side, one in view, dragged or animated from one to the next.
class CardPager : public QWidget {
  Q_OBJECT
 public:
  explicit CardPager(QWidget* parent = nullptr);
  void addPage(QWidget* page);
  int count() const { return int(_pages.size()); }
  int currentPage() const { return _page; }
  QWidget* page(int index) const { return _pages.value(index); }
  // Moves to `index` over `ms` along `curve` (pageChanged when it differs).
  void animateToPage(int index, int ms, QEasingCurve curve);
  bool isAnimating() const { return _slide.state() == QAbstractAnimation::Running; }

 signals:
  void pageChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _layout();
  void _settle();
  QList<QWidget*> _pages;
  int _page = 0;
  double _offset = 0;  // in pages
  QVariantAnimation _slide;
  bool _dragging = false;
  double _dragStartX = 0, _dragStartOffset = 0;
};

class MapElement : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kInitialZoom = 15;
  static constexpr double kSelectedZoom = 16;
  static inline const map::GeoPoint kNoPlaceCentre{20.5937, 78.9629};

  // `places`: those with both coordinates (the turn filters them). `contentKey`: the turn's answer
  // area, scrolled to when a listed card is tapped.
  MapElement(QList<MapData> places, QString tag, QString contentKey, QWidget* parent = nullptr);

  int viewMode() const { return _viewMode; }  // 0 List, 1 Map
  void setViewMode(int mode);
  map::TileMapView* mapView() const { return _map; }
  SegmentSwitch* modeSwitch() const { return _switch; }
  CardPager* pager() const { return _pager; }
  NearbyList* nearbyList() const { return _list; }
  QWidget* box() const { return _box; }
  QList<QAbstractButton*> markers() const { return _markers; }
  // The tooltip card of the marker tapped last (nullptr when none is open).
  QWidget* tooltip() const { return _tooltip; }

  // What a tap on the marker of the place at `position` does.
  void markerTapped(int position);
  // What a tap on a listed card does.
  void listSelected(int position);
  // Moves the camera to the place at `position` at zoom 16 (nothing when it stands there already).
  void moveCameraTo(int position);

 private:
  QAbstractButton* _buildMarker(int position);
  void _layoutBox();
  void _slideStrip();
  void applyTheme();
  map::GeoPoint pointOf(int position) const;

  QList<MapData> _places;
  QString _tag;
  QString _contentKey;
  int _viewMode = 0;
  QWidget* _box = nullptr;
  map::TileMapView* _map = nullptr;
  SegmentSwitch* _switch = nullptr;
  CardPager* _pager = nullptr;
  NearbyList* _list = nullptr;
  QList<QAbstractButton*> _markers;
  QPointer<QWidget> _tooltip;
  QVariantAnimation _strip;  // 0: below the box (List), 1: at its bottom edge (Map)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
