/*
 * Draws a button whose look follows from options_, the enabled state and the current theme. The
 * constructor lays out icon and label and picks the size policy; applyLook() then hands font,
 * colour and shadow to the label and the graphics effect, while paintEvent() works out the fill
 * afresh each time. Whatever alters one of those inputs therefore has to end in applyLook(), as
 * the setters, changeEvent() and the theme callback do. Hover is tracked separately in event() and
 * only needs a repaint.
 */
#include "app/ui/components/app_button.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>

#include "app/data/config/theme_service.h"
#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "platform/widgets/fitted_label.h"
#include "platform/widgets/painting.h"

namespace {
constexpr int kHorizontalPadding = 16;
constexpr int kDefaultHeight = 48;
constexpr qreal kThemeElevation = 1;

const AppTheme& theme() { return appTheme(); }

// Black or white, whichever reads better on `background`.
QColor readableOn(const QColor& background) {
  // A weighted brightness from 0 to 1 in which green counts most: pure green gives 0.7152 and gets
  // the text for light fills, pure red gives 0.2126 and gets the text for dark ones.
  const qreal l = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
  return l > 0.55 ? theme().textOnLightFill : theme().textOnDarkFill;
}
}  // namespace

QColor AppButton::disabledBackground() { return theme().raisedDisabled; }

AppButton::AppButton(const QString& text, Options options, QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)) {
  setText(text);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // a ring shows only for keyboard focus
  widgets::trackKeyboardFocus(this);
  // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
  setAttribute(Qt::WA_Hover);

  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
  row_->setSpacing(options_.spacing);
  const bool left = options_.alignment & Qt::AlignLeft;
  const bool right = options_.alignment & Qt::AlignRight;
  // The stretches do the aligning: none before the content pushes it left, none after it pushes it
  // right, and one on both sides centres it.
  if (!left) row_->addStretch(1);
  if (options_.leadingIcon) {
    // From here the button is the icon's parent and deletes it along with itself.
    options_.leadingIcon->setParent(this);
    options_.leadingIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(options_.leadingIcon, 0, Qt::AlignVCenter);
  }
  label_ = new widgets::FittedLabel(text, this);
  label_->setObjectName(QStringLiteral("appButtonLabel"));
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row_->addWidget(label_, 0, Qt::AlignVCenter);
  if (!right) row_->addStretch(1);

  const int minHeight = options_.minimumSize ? options_.minimumSize->height() : kDefaultHeight;
  setMinimumHeight(minHeight);
  // minimumSize takes precedence over width. Without it, a width of 0 fixes the button to its
  // content, another width makes it a preference through sizeHint(), and no width lets the button
  // expand.
  if (options_.minimumSize) {
    setMinimumWidth(options_.minimumSize->width());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  } else if (options_.width && *options_.width == 0) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  } else if (options_.width) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // The callback is read at the time of the click, so setOnTap() can replace it without connecting
  // again.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (options_.onTap) options_.onTap();
  });
  // Disabling the button sends EnabledChange, which reaches applyLook() through changeEvent(), so
  // label_ must already exist here.
  setEnabled(bool(options_.onTap));
  applyLook();
  followTheme(this, [this] { applyLook(); });
}

void AppButton::setOnTap(std::function<void()> onTap) {
  options_.onTap = std::move(onTap);
  setEnabled(bool(options_.onTap));
  applyLook();
}

void AppButton::setLabel(const QString& text) {
  setText(text);
  setAccessibleName(text);
  label_->setText(text);
  updateGeometry();
}

void AppButton::setColors(const QColor& background, const QColor& text) {
  options_.backgroundColor = background;
  options_.textColor = text;
  // currentTextColor() asks the style first, so a style left with its old colour would hide the
  // new one.
  if (options_.textStyle) options_.textStyle->color = text;
  applyLook();
}

qreal AppButton::labelScale() const { return label_->scale(); }

QColor AppButton::currentBackground() const {
  if (!isEnabled()) return disabledBackground();
  return options_.backgroundColor ? *options_.backgroundColor : theme().raisedBackground;
}

QColor AppButton::currentTextColor() const {
  // textColor counts only when no style is given. A style without a colour falls through to a
  // colour chosen to suit the fill, or to the theme's.
  if (options_.textStyle && options_.textStyle->color) return *options_.textStyle->color;
  if (!options_.textStyle && options_.textColor) return *options_.textColor;
  if (options_.backgroundColor) return readableOn(*options_.backgroundColor);
  return theme().raisedForeground;
}

qreal AppButton::cornerRadius() const {
  const qreal r = options_.shapeRadius ? *options_.shapeRadius : options_.radius;
  // Half the height is the limit: the default radius of 100 on a button 48 high becomes 24, which
  // gives fully round ends.
  return qMin(r, height() / 2.0);
}

void AppButton::applyLook() {
  const TextStyle style = options_.textStyle ? *options_.textStyle : AppTextStyles::style14500Sans();
  label_->setTextFont(style.font());
  label_->setColor(currentTextColor());
  // A disabled button lies flat. An elevation of 1 gives a blur of 4 and an offset of 0.75.
  const qreal elevation = isEnabled() ? options_.elevation.value_or(kThemeElevation) : 0;
  if (elevation > 0) {
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (!shadow) {
      shadow = new QGraphicsDropShadowEffect(this);
      setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(elevation * 4);
    shadow->setOffset(0, elevation * 0.75);
    shadow->setColor(theme().buttonShadow);
  } else if (qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
    // Qt deletes the effect here, which is why it is fetched through graphicsEffect() each time
    // and not kept in a field.
    setGraphicsEffect(nullptr);
  }
  update();
}

QSize AppButton::contentSize() const {
  // A label 80 wide with an icon of 20 and spacing 4 gives 32 + 80 + 24 = 136.
  int w = 2 * kHorizontalPadding + label_->naturalSize().width();
  if (options_.leadingIcon) w += options_.leadingIcon->sizeHint().width() + options_.spacing;
  int h = qMax(label_->naturalSize().height(), options_.leadingIcon ? options_.leadingIcon->sizeHint().height() : 0);
  return {w, h};
}

QSize AppButton::sizeHint() const {
  QSize s = contentSize();
  const int minHeight = options_.minimumSize ? options_.minimumSize->height() : kDefaultHeight;
  s.setHeight(qMax(s.height(), minHeight));
  if (options_.minimumSize)
    s.setWidth(qMax(s.width(), options_.minimumSize->width()));
  else if (options_.width && *options_.width > 0)
    s.setWidth(qMax(s.width(), *options_.width));
  return s;
}

QSize AppButton::minimumSizeHint() const {
  // The label shrinks instead of being cut, so only a fixed-to-content button needs its full width.
  if (options_.width && *options_.width == 0 && !options_.minimumSize) return sizeHint();
  const int iconW = options_.leadingIcon ? options_.leadingIcon->sizeHint().width() + options_.spacing : 0;
  // Leaves 8 pixels for the label, which scales down to fit.
  return {2 * kHorizontalPadding + iconW + 8, sizeHint().height()};
}

void AppButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) applyLook();
}

bool AppButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
      hovered_ = true;
      update();
      break;
    case QEvent::HoverLeave:
      hovered_ = false;
      update();
      break;
    default:
      break;
  }
  return QAbstractButton::event(event);
}

void AppButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  const qreal r = cornerRadius();
  p.setPen(Qt::NoPen);
  p.setBrush(currentBackground());
  p.drawRoundedRect(box, r, r);
  if (isEnabled() && (hovered_ || isDown())) {
    // The highlight is drawn in the foreground colour, which is the fill when one is given.
    QColor fg = options_.backgroundColor ? *options_.backgroundColor : theme().raisedForeground;
    fg.setAlphaF(isDown() ? 0.12 : 0.08);
    p.setBrush(fg);
    p.drawRoundedRect(box, r, r);
  }
  if (widgets::hasKeyboardFocus(this)) {
    QColor ring = currentTextColor();
    ring.setAlphaF(0.6);
    p.setPen(QPen(ring, 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // The ring sits 3 pixels inside the edge, and its radius shrinks by the same 3 to stay
    // parallel to it, 24 becoming 21. The lower limit of 0 covers corners with a radius under 3.
    p.drawRoundedRect(box.adjusted(3, 3, -3, -3), qMax<qreal>(0, r - 3), qMax<qreal>(0, r - 3));
  }
}
