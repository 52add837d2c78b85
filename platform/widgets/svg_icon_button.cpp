/*
 * Paints a button in layers, from back to front: background with border, hover or press highlight,
 * keyboard focus ring, then the icon from renderSvg(). The setters store a value and request a
 * repaint, and paintEvent() derives everything else from the stored values and the button's
 * current state.
 */
#include "platform/widgets/svg_icon_button.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "platform/widgets/svg_icon.h"
#include "platform/widgets/painting.h"

namespace widgets {

SvgIconButton::SvgIconButton(const QString& iconPath, QWidget* parent) : QAbstractButton(parent), path_(iconPath) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  widgets::trackKeyboardFocus(this);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SvgIconButton::setIconPath(const QString& path) {
  path_ = path;
  update();
}
void SvgIconButton::setIconColor(std::optional<QColor> color) {
  color_ = color;
  update();
}
void SvgIconButton::setIconPixelSize(const QSize& size) {
  iconSize_ = size;
  // The size hint comes from the button size alone, so a new icon size needs a repaint but no new
  // layout.
  update();
}
void SvgIconButton::setBackground(const QColor& color) {
  background_ = color;
  update();
}
void SvgIconButton::setBorder(const QColor& color, qreal width) {
  border_ = color;
  borderWidth_ = width;
  update();
}
void SvgIconButton::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}
void SvgIconButton::setHoverColor(const QColor& color) {
  hover_ = color;
  update();
}
void SvgIconButton::setFixedButtonSize(const QSize& size) {
  buttonSize_ = size;
  setFixedSize(size);
  updateGeometry();
}

QSize SvgIconButton::sizeHint() const { return buttonSize_; }

void SvgIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}
void SvgIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SvgIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the box shrinks by half the border: a width of 2 insets it by
  // 1 and the stroke ends at the widget's edge.
  const qreal inset = borderWidth_ / 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // On a 40x40 button without a border a negative radius becomes 20, a circle.
  const qreal r = radius_ < 0 ? qMin(box.width(), box.height()) / 2 : radius_;
  p.setPen(borderWidth_ > 0 && border_.alpha() > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
  p.setBrush(background_);
  p.drawRoundedRect(box, r, r);
  // isDown() is tested as well because Space can press the button while the pointer is elsewhere.
  if (isEnabled() && hover_.alpha() > 0 && (hovered_ || isDown())) {
    QColor c = hover_;
    // Pressing strengthens the highlight: an alpha of 0.1 becomes 0.16, and 0.8 stops at 1.0.
    if (isDown()) c.setAlphaF(qMin(1.0, c.alphaF() * 1.6));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(box, r, r);
  }
  if (widgets::hasKeyboardFocus(this)) {
    QColor ring = color_ ? *color_ : palette().color(QPalette::Highlight);
    ring.setAlphaF(0.5);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), qMax<qreal>(0, r - 1), qMax<qreal>(0, r - 1));
  }
  if (path_.isEmpty()) return;
  std::optional<QColor> tint = color_;
  // Only a tint is faded when disabled; a picture in its own colours is drawn as it is.
  if (tint && !isEnabled()) tint->setAlphaF(tint->alphaF() * 0.4);
  const QSize s = iconSize_.boundedTo(size());
  const QPixmap pm = renderSvg(path_, s, tint, devicePixelRatioF());
  // An 18x18 icon on a 40x40 button starts at (11, 11).
  if (!pm.isNull()) p.drawPixmap(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), pm);
}

}  // namespace widgets
