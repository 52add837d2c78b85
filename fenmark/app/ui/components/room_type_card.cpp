/*
 * Draws a pill button whose look slides between plain and selected. One animation value, t from 0
 * to 1, drives the colours: setSelected sets the direction and starts the run, a value change asks
 * for a repaint, and paintEvent mixes tint, border and text from the current t. A click only runs
 * the callback; the selected state changes when the owner calls setSelected.
 */
#include "fenmark/app/ui/components/room_type_card.h"

#include <QPainter>

#include "app/ui/components/theme_follow.h"
#include "fenmark/app/ui/components/design_text.h"

namespace fenmark {
namespace {
QColor mix(const QColor& a, const QColor& b, qreal t) {
  QColor c = a;
  c.setRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
  return c;
}
}  // namespace

RoomTypeCard::RoomTypeCard(const QString& name, bool selected, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
  setText(name);
  setFont(designFont(14, 500));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  blend_.setDuration(300);
  blend_.setStartValue(0.0);
  blend_.setEndValue(1.0);
  // Starting at one end of the run shows a card created as selected in its final colours at once.
  blend_.setCurrentTime(selected ? 300 : 0);
  connect(&blend_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

void RoomTypeCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // Turned round in mid-run, the animation goes back from where it stands, so the colours do not
  // jump.
  blend_.setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  blend_.start();
}

QSize RoomTypeCard::sizeHint() const { return QSize(fontMetrics().horizontalAdvance(text()) + 32, 40); }

void RoomTypeCard::paintEvent(QPaintEvent*) {
  const qreal t = blend_.currentValue().toReal();
  const AppTheme& theme = appTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor tint = theme.designTint;
  tint.setAlphaF(tint.alphaF() * t);
  p.setBrush(tint);
  p.setPen(QPen(mix(theme.designBorder, theme.designAccent, t), 1));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  p.setPen(mix(theme.designText, theme.designAccent, t));
  p.setFont(font());
  p.drawText(box, Qt::AlignCenter, text());
}

}  // namespace fenmark
