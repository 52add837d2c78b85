/*
 * Draws the button entirely by hand from its options and leaves press, release and keyboard
 * handling to QAbstractButton, whose clicked signal runs the tap callback. Colours are looked up
 * at each paint, so a theme change needs only a repaint.
 */
#include "app/ui/components/common_button.h"

#include <QPainter>

#include "app/data/config/theme_service.h"
#include "app/ui/components/theme_follow.h"
#include "platform/widgets/painting.h"

CommonButton::CommonButton(const QString& text, Options options, QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)) {
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  widgets::trackKeyboardFocus(this);
  setFixedHeight(options_.height);
  if (options_.width == kFullWidth) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(options_.width);
  }
  if (options_.textStyle) setFont(options_.textStyle->font());
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Read at the moment of the click, so a callback given later through setOnTap is the one that
    // runs.
    if (options_.onTap) options_.onTap();
  });
  followTheme(this, [this] { update(); });
}

void CommonButton::setColors(const QColor& background, const QColor& text) {
  options_.backgroundColor = background;
  // The label's colour is stored in the text style, so one is created when there was none; the
  // widget's font stays as it was.
  if (!options_.textStyle) options_.textStyle = TextStyle{};
  options_.textStyle->color = text;
  update();
}

QColor CommonButton::currentTextColor() const {
  if (options_.textStyle && options_.textStyle->color) return *options_.textStyle->color;
  // The surrounding text colour of the theme.
  return appTheme().textColor;
}

QSize CommonButton::sizeHint() const {
  // A full-width button hints its text plus 32 px: a label 100 px wide gives 132.
  const int w = options_.width == kFullWidth ? fontMetrics().horizontalAdvance(text()) + 32 : options_.width;
  return {w, options_.height};
}

QSize CommonButton::minimumSizeHint() const {
  // A minimum of 0 lets a layout squeeze a full-width button below its hint.
  return options_.width == kFullWidth ? QSize(0, options_.height) : sizeHint();
}

void CommonButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side, so that the 1 px outline fills whole pixels and is not clipped
  // at the edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(options_.borderColor.alpha() > 0 ? QPen(options_.borderColor, 1) : Qt::NoPen);
  p.setBrush(options_.backgroundColor ? *options_.backgroundColor : QColor(Qt::transparent));
  p.drawRoundedRect(box, options_.radius, options_.radius);
  if (widgets::hasKeyboardFocus(this)) {
    QColor ring = currentTextColor();
    ring.setAlphaF(0.5);
    p.setPen(QPen(ring, 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // The focus ring lies 2 px inside the box, so its radius shrinks equally: 8 becomes 6, and 1
    // stops at 0.
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), qMax<qreal>(0, options_.radius - 2),
                      qMax<qreal>(0, options_.radius - 2));
  }
  p.setPen(currentTextColor());
  p.setFont(font());
  p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
}
