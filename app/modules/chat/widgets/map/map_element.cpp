/*
 * Shows places on a map with numbered markers, as a list below it or as a strip of cards over it.
 * A place's position in the list is the common key: marker, card and list row of one place share
 * it. The switch drives setViewMode(), which changes the box height, shows or hides the list and
 * slides the strip. In map mode a marker tap turns the strip to its card, and the strip's page
 * change then moves the camera; a list tap moves the camera directly. Map, strip and switch
 * overlap, so _layoutBox() places them by hand whenever the box is resized.
 */
#include "app/modules/chat/widgets/map/map_element.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/map_settings.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/widgets/map/map_tile.h"
#include "app/modules/chat/widgets/map/nearby_list.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/map/tile_map_view.h"

namespace {
constexpr int kListHeight = 400;
constexpr int kMapHeight = 600;
constexpr int kStripHeight = 190;
constexpr int kStripDrop = 100;
constexpr int kTooltipWidth = 400;

// Clips a widget and its children to rounded corners. The mask is computed from the present size
// and doesn't follow a resize, so callers apply it after setting the geometry.
void roundMask(QWidget* w, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(w->rect()), radius, radius);
  w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// The numbered marker of one place: a red disc with a white ring and the number in white.
class MapMarker : public QAbstractButton {
 public:
  // The number counts from 1, while positions in the code count from 0.
  MapMarker(int number, QWidget* parent) : QAbstractButton(parent) {
    setText(QString::number(number));
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Place %1").arg(number));
  }
  QSize sizeHint() const override { return {30, 30}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AnswerWidgetColors& c = answerColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.markerBorder, 4));
    p.setBrush(c.markerFill);
    // A pen is drawn half inside and half outside its line. With a width of 4 and an inset of 2,
    // the ring's outer edge meets the 30 px widget exactly and isn't cut off.
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    QFont f = TextStyle{AppTextStyles::kWorkSans, 15, 700, 1.0, {}}.font();
    p.setFont(f);
    p.setPen(c.markerText);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};
}  // namespace

// ---- SegmentSwitch ---------------------------------------------------------------------------

SegmentSwitch::SegmentSwitch(QStringList labels, QWidget* parent) : QWidget(parent), _labels(std::move(labels)) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(AppTextStyles::style14500Sans().font());
  // Must follow setFont(), since the size is measured with the widget's font.
  setFixedSize(sizeHint());
}

// Each segment is as wide as the widest label plus 28, and 4 px of track remain at each end. Two
// labels of at most 40 px give 2 * 68 + 8 = 144.
QSize SegmentSwitch::sizeHint() const {
  int w = 0;
  for (const QString& l : _labels) w = std::max(w, fontMetrics().horizontalAdvance(l));
  return {int(_labels.size()) * (w + 28) + 8, 36};
}

// The inverse of sizeHint(): at width 144 with two labels, segment 1 starts at 4 + 68 = 72 and is
// 68 wide. Painting and hit testing both use it, so they agree. The lower bound of 1 avoids a
// division by zero without labels.
QRect SegmentSwitch::segmentRect(int index) const {
  const int w = (width() - 8) / std::max<int>(1, int(_labels.size()));
  return {4 + index * w, 4, w, height() - 8};
}

void SegmentSwitch::setValue(int value) {
  // Ignoring the present value also ends the loop with MapElement, whose setViewMode() calls
  // setValue() in answer to valueChanged. Values out of range are dropped, which the arrow keys
  // rely on at the ends.
  if (value == _value || value < 0 || value >= _labels.size()) return;
  _value = value;
  update();
  emit valueChanged(value);
}

void SegmentSwitch::paintEvent(QPaintEvent*) {
  const AnswerWidgetColors& c = answerColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(c.switchTrack);
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  const QRectF thumb = segmentRect(_value);
  p.setBrush(c.switchThumb);
  p.drawRoundedRect(thumb, thumb.height() / 2, thumb.height() / 2);
  for (int i = 0; i < _labels.size(); ++i) {
    p.setPen(i == _value ? c.switchSelectedText : c.switchText);
    p.drawText(segmentRect(i), Qt::AlignCenter, _labels[i]);
  }
  if (hasFocus()) {
    p.setPen(QPen(c.focusRing, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
  }
}

void SegmentSwitch::mouseReleaseEvent(QMouseEvent* event) {
  // The segment under the pointer at release counts; a release on the rim of the track or outside
  // changes nothing.
  for (int i = 0; i < _labels.size(); ++i)
    if (segmentRect(i).contains(event->position().toPoint())) setValue(i);
}

void SegmentSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left) return setValue(_value - 1);
  if (event->key() == Qt::Key_Right) return setValue(_value + 1);
  // Space goes round: with two labels it toggles between them.
  if (event->key() == Qt::Key_Space) return setValue((_value + 1) % int(_labels.size()));
  QWidget::keyPressEvent(event);
}

// ---- CardPager -------------------------------------------------------------------------------

CardPager::CardPager(QWidget* parent) : QWidget(parent) {
  // _offset is the strip's place in pages and may be fractional during a slide or drag; _page is
  // the page it rests on or is heading for.
  connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _offset = v.toDouble();
    _layout();
  });
}

void CardPager::addPage(QWidget* page) {
  page->setParent(this);
  page->installEventFilter(this);
  // Taps land on the page's children, so they are watched too for drags to work from there.
  // Children added after this call are not, so a page must be complete before it is added.
  for (QWidget* child : page->findChildren<QWidget*>()) child->installEventFilter(this);
  _pages << page;
  page->show();
  _layout();
}

// Slides from the present offset, so a new target during a slide causes no jump. The index is
// clamped to the pages. pageChanged is emitted when the slide starts, not when it ends, and just
// when the target differs from the current page.
void CardPager::animateToPage(int index, int ms, QEasingCurve curve) {
  if (_pages.isEmpty()) return;
  index = std::clamp(index, 0, int(_pages.size()) - 1);
  _slide.stop();
  _slide.setStartValue(_offset);
  _slide.setEndValue(double(index));
  _slide.setDuration(ms);
  _slide.setEasingCurve(curve);
  _slide.start();
  if (index != _page) {
    _page = index;
    emit pageChanged(index);
  }
}

void CardPager::resizeEvent(QResizeEvent*) { _layout(); }

// Places the pages side by side, shifted by the offset: at width 400 and offset 0.25, page 0 is at
// -100 and page 1 at 300.
void CardPager::_layout() {
  for (int i = 0; i < _pages.size(); ++i)
    _pages[i]->setGeometry(int(std::lround((i - _offset) * width())), 0, width(), height());
}

void CardPager::_settle() {
  // A drag past a fifth of the width turns the page.
  int target = _page;
  // From page 1, an offset of 1.25 goes on to page 2, while 1.15 slides back to 1. One drag turns
  // one page at most, however far it went.
  if (_offset > _page + 0.2) target = _page + 1;
  if (_offset < _page - 0.2) target = _page - 1;
  animateToPage(target, 300, QEasingCurve::OutCubic);
}

bool CardPager::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      _dragging = true;
      // Global coordinates, because the page moves under the pointer and local ones would shift
      // with it. The press itself is passed on, so a plain tap still reaches the card.
      _dragStartX = e->globalPosition().x();
      _dragStartOffset = _offset;
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!_dragging || width() <= 0) break;
      const double dx = e->globalPosition().x() - _dragStartX;
      if (std::abs(dx) < 6 && !_slide.currentValue().isValid()) break;
      _slide.stop();
      // Dragging left raises the offset: 100 px at width 400 from offset 1 gives 1.25. The clamp
      // stops the strip at its first and last page.
      _offset = std::clamp(_dragStartOffset - dx / width(), 0.0, double(std::max<int>(0, int(_pages.size()) - 1)));
      _layout();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!_dragging) break;
      _dragging = false;
      // Without a shift of the strip the release goes through to the card as an ordinary tap.
      if (std::abs(_offset - _page) > 1e-3) {
        _settle();
        return true;  // a drag is not a tap
      }
      break;
    }
    default:
      break;
  }
  return false;
}

// ---- MapElement ------------------------------------------------------------------------------

MapElement::MapElement(QList<MapData> places, QString tag, QString contentKey, QWidget* parent)
    : QWidget(parent), _places(std::move(places)), _tag(std::move(tag)), _contentKey(std::move(contentKey)) {
  setObjectName(QStringLiteral("mapElement"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* boxRow = new QVBoxLayout;
  boxRow->setContentsMargins(30, 10, 30, 10);
  _box = new QWidget(this);
  _box->setObjectName(QStringLiteral("mapBox"));
  _box->setFixedHeight(kListHeight);
  // The box has no layout of its own; its resize events are caught here and passed to
  // _layoutBox().
  _box->installEventFilter(this);
  boxRow->addWidget(_box);
  col->addLayout(boxRow);

  _map = new map::TileMapView(MapSettings::tileLoader(), _box);
  _map->setBackground(answerColors().mapBackground);
  // pointOf() needs a valid position, so an empty list starts at a fixed centre.
  const map::GeoPoint start = _places.isEmpty() ? kNoPlaceCentre : pointOf(0);
  _map->setCamera(start, kInitialZoom);
  for (int i = 0; i < _places.size(); ++i) {
    QAbstractButton* marker = _buildMarker(i);
    _map->addMarker(marker, pointOf(i));
    _markers << marker;
  }

  _pager = new CardPager(_box);
  _pager->setObjectName(QStringLiteral("placeStrip"));
  for (const MapData& place : _places) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(10, 20, 10, 20);
    l->addWidget(new MapTile(place, page));
    _pager->addPage(page);
  }
  // The view starts in list mode, where the strip is hidden.
  _pager->hide();
  connect(_pager, &CardPager::pageChanged, this, [this](int i) {
    // In list mode the strip is out of use and must not move the camera.
    if (_viewMode == 1) moveCameraTo(i);
  });

  _switch = new SegmentSwitch({QStringLiteral("List"), QStringLiteral("Map")}, _box);
  _switch->setObjectName(QStringLiteral("mapModeSwitch"));
  connect(_switch, &SegmentSwitch::valueChanged, this, &MapElement::setViewMode);

  _list = new NearbyList(
      _places, [this](int i, const MapData&) { listSelected(i); }, this);
  col->addWidget(_list);

  _strip.setDuration(300);
  _strip.setEasingCurve(QEasingCurve::InOutBounce);
  _strip.setStartValue(0.0);
  _strip.setEndValue(1.0);
  connect(&_strip, &QVariantAnimation::valueChanged, this, [this] { _slideStrip(); });
  // The strip stays visible while it slides out and is hidden here at the end; after sliding in it
  // remains.
  connect(&_strip, &QVariantAnimation::finished, this, [this] { _pager->setVisible(_viewMode == 1); });
  followTheme(this, [this] { applyTheme(); });
}

// The position must be within the list. A missing latitude or longitude counts as 0.
map::GeoPoint MapElement::pointOf(int position) const {
  const MapData& p = _places.at(position);
  const Coordinates c = p.coordinates.value_or(Coordinates{});
  return {c.latitude.value_or(0), c.longitude.value_or(0)};
}

QAbstractButton* MapElement::_buildMarker(int position) {
  auto* marker = new MapMarker(position + 1, nullptr);
  connect(marker, &QAbstractButton::clicked, this, [this, position] { markerTapped(position); });
  return marker;
}

void MapElement::setViewMode(int mode) {
  if (mode == _viewMode || (mode != 0 && mode != 1)) return;
  // Set before the switch is updated: a direct call with mode 1 makes the switch emit
  // valueChanged, which comes back here and then returns at the check above.
  _viewMode = mode;
  _switch->setValue(mode);
  _box->setFixedHeight(mode == 1 ? kMapHeight : kListHeight);
  _list->setVisible(mode == 0);
  _pager->setVisible(true);
  // Stopped first, so that start() begins a fresh run at the end that fits the new direction, even
  // if the last slide was cut short.
  _strip.stop();
  _strip.setDirection(mode == 1 ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  _strip.start();
  _layoutBox();
}

void MapElement::_layoutBox() {
  _map->setGeometry(_box->rect());
  const QSize s = _switch->sizeHint();
  // 8 px from the top right corner: in a box 700 wide, a switch of 144 starts at x = 548.
  _switch->setGeometry(_box->width() - 8 - s.width(), 8, s.width(), s.height());
  _slideStrip();
  roundMask(_box, 12);
  // _slideStrip() has just raised the strip, so the switch is raised after it to stay on top.
  _switch->raise();
}

void MapElement::_slideStrip() {
  // While the animation is at rest the mode decides, so a resize puts the strip at its final place
  // and not at an old animation value.
  const double t =
      _strip.state() == QAbstractAnimation::Running ? _strip.currentValue().toDouble() : (_viewMode == 1 ? 1.0 : 0.0);
  // In the 600 px map box the strip slides from y = 510 up to 410, where its lower edge meets the
  // box's.
  const int y = _box->height() - kStripHeight + int(std::lround((1.0 - t) * kStripDrop));
  _pager->setGeometry(0, y, _box->width(), kStripHeight);
  _pager->raise();
}

void MapElement::moveCameraTo(int position) {
  if (position < 0 || position >= _places.size()) return;
  const map::GeoPoint target = pointOf(position);
  const map::GeoPoint at = _map->centre();
  // Already there, so no new animation is started. During an animation the centre may just be
  // passing the target, so the test applies to a resting map.
  if (!_map->isAnimating() && std::abs(at.latitude - target.latitude) < 1e-9 &&
      std::abs(at.longitude - target.longitude) < 1e-9 && std::abs(_map->zoom() - kSelectedZoom) < 1e-9)
    return;
  _map->animateCamera(target, kSelectedZoom, 500, QEasingCurve::InOutBounce);
}

// Looks up the parent chain for the chat view and scrolls it to this element, since the tapped row
// can be well below the map. Without a chat view the camera still moves.
void MapElement::listSelected(int position) {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* view = qobject_cast<ChatView*>(w)) {
      view->scrollToContent(_contentKey);
      break;
    }
  moveCameraTo(position);
}

void MapElement::markerTapped(int position) {
  if (position < 0 || position >= _places.size()) return;
  // The previous tooltip goes first, so one is open at a time.
  delete _tooltip;
  auto* tip = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
  tip->setObjectName(QStringLiteral("placeTooltip"));
  // As a popup it closes on a click outside, and this attribute then deletes it.
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->setAttribute(Qt::WA_StyledBackground);
  tip->setStyleSheet(QStringLiteral("#placeTooltip { background: %1; }").arg(answerColors().tooltipBackground.name()));
  auto* l = new QVBoxLayout(tip);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new MapTile(_places[position], tip));
  // 400 wide, kept 15 px inside the window's edges, just above the marker.
  const QWidget* win = window();
  const QRect area = win->geometry();
  const int width = std::min(kTooltipWidth, area.width() - 30);
  QAbstractButton* marker = _markers.value(position);
  const QPoint anchor = marker->mapToGlobal(QPoint(marker->width() / 2, 0));
  // Centred on the marker unless that would leave the window: with the window's left edge at 100
  // and the marker at 150, 150 - 200 = -50 is raised to 115.
  const int x = std::clamp(anchor.x() - width / 2, area.left() + 15, area.right() - 15 - width);
  tip->setGeometry(x, anchor.y() - MapTile::kHeight - 6, width, MapTile::kHeight);
  roundMask(tip, 12);
  _tooltip = tip;
  tip->show();
  // Turning the strip to another card also moves the camera, through pageChanged. In list mode the
  // tap shows just the tooltip.
  if (_viewMode == 1) _pager->animateToPage(position, 300, QEasingCurve::InBounce);
}

void MapElement::applyTheme() {
  _map->setBackground(answerColors().mapBackground);
  // Markers and switch read their colours while painting, so a repaint is enough.
  for (QAbstractButton* m : _markers) m->update();
  _switch->update();
}

bool MapElement::eventFilter(QObject* watched, QEvent* event) {
  // The event is observed and not consumed, so the box still handles its own resize.
  if (watched == _box && event->type() == QEvent::Resize) _layoutBox();
  return QWidget::eventFilter(watched, event);
}
