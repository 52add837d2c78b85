/*
 * Draws a switch from a single number, position_, which runs from 0 (off) to 1 (on). A click
 * writes the flag, the flag's listener starts the animation, and each animation step stores
 * position_ and repaints; paintEvent() derives the colours and the thumb's place from it. A change
 * made to the flag elsewhere therefore moves the switch just as a click does.
 */
#include "app/ui/components/app_switch.h"

#include <QPainter>

#include "app/data/config/theme_service.h"
#include "app/ui/components/theme_follow.h"
#include "platform/widgets/painting.h"

namespace {
// The natural switch is 51 x 31 with a 27 px thumb; this one is drawn at 60 %.
constexpr qreal kScale = 0.6;
// This gives a track of 30.6 x 18.6 and a thumb of 16.2.
constexpr qreal kTrackW = 51 * kScale, kTrackH = 31 * kScale, kThumb = 27 * kScale;
}  // namespace

// The flag is held by reference and must outlive the switch. position_ starts at the flag's value,
// so the first paint needs no animation.
AppSwitch::AppSwitch(reactive::Rx<bool>& value, std::function<void(bool)> onChanged, QWidget* parent)
    : QAbstractButton(parent), value_(value), onChanged_(std::move(onChanged)), position_(value.value() ? 1 : 0) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  widgets::trackKeyboardFocus(this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("switch"));
  animation_.setDuration(200);
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toReal();
    update();
  });
  value_.listen(this, [this](const bool& on) {
    animation_.stop();
    // Starting from the drawn position lets a change that arrives during an animation turn the
    // thumb round without a jump.
    animation_.setStartValue(position_);
    animation_.setEndValue(on ? 1.0 : 0.0);
    animation_.start();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    const bool next = !value_.value();
    // The flag is set first, so onChanged_ already finds the new value in it. Changes from
    // elsewhere do not run onChanged_.
    value_.set(next);
    if (onChanged_) onChanged_(next);
  });
  followTheme(this, [this] { update(); });
}

QColor AppSwitch::activeTrack() { return appTheme().switchOnTrack; }
QColor AppSwitch::inactiveThumb() { return appTheme().switchOffThumb; }

// 30.6 x 18.6 is cut to 30 x 18 and grows to 34 x 22, which leaves 1.7 px on each side of the
// track.
QSize AppSwitch::sizeHint() const { return QSize(int(kTrackW) + 4, int(kTrackH) + 4); }

void AppSwitch::paintEvent(QPaintEvent*) {
  const AppTheme& theme = appTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track((width() - kTrackW) / 2, (height() - kTrackH) / 2, kTrackW, kTrackH);
  // Off track light grey (dark: a grey light enough for the dark thumb to stand out on it).
  const QColor off = theme.switchOffTrack;
  const QColor on = activeTrack();
  QColor trackColor;
  trackColor.setRgbF(off.redF() + (on.redF() - off.redF()) * position_,
                     off.greenF() + (on.greenF() - off.greenF()) * position_,
                     off.blueF() + (on.blueF() - off.blueF()) * position_);
  p.setPen(Qt::NoPen);
  p.setBrush(trackColor);
  p.drawRoundedRect(track, kTrackH / 2, kTrackH / 2);

  // The inset is (18.6 - 16.2) / 2 = 1.2, so the thumb travels 30.6 - 16.2 - 2.4 = 12 px from off
  // to on.
  const qreal inset = (kTrackH - kThumb) / 2;
  const qreal x = track.left() + inset + (kTrackW - kThumb - 2 * inset) * position_;
  const QRectF thumb(x, track.top() + inset, kThumb, kThumb);
  widgets::paintSoftShadow(p, thumb, kThumb / 2, 1, theme.switchThumbShadow);
  const QColor offThumb = inactiveThumb();
  QColor thumbColor;
  const QColor onThumb = theme.switchOnThumb;
  thumbColor.setRgbF(offThumb.redF() + (onThumb.redF() - offThumb.redF()) * position_,
                     offThumb.greenF() + (onThumb.greenF() - offThumb.greenF()) * position_,
                     offThumb.blueF() + (onThumb.blueF() - offThumb.blueF()) * position_);
  p.setBrush(thumbColor);
  p.drawEllipse(thumb);
  if (widgets::hasKeyboardFocus(this)) {
    p.setPen(QPen(theme.switchFocusRing, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), kTrackH / 2 + 1.5, kTrackH / 2 + 1.5);
  }
}
