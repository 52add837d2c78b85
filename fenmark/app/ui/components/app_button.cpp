/*
 * Paints a pill-shaped button whose colours come from the caller or, failing that, from the
 * current theme. Clicks reach the callback through the base class's clicked signal, so a disabled
 * button neither fires nor needs a check of its own.
 */
#include "fenmark/app/ui/components/app_button.h"

#include <QPainter>
#include <QPainterPath>

#include "app/ui/components/theme_follow.h"
#include "fenmark/app/ui/components/design_text.h"

namespace fenmark {

AppButton::AppButton(const QString& text, std::function<void()> onTap, QWidget* parent,
                     std::optional<QColor> background, std::optional<QColor> textColor, QSize minimumSize,
                     bool disabled)
    : QAbstractButton(parent), background_(background), textColor_(textColor), minimum_(minimumSize) {
  setText(text);
  setFont(designFont(16, 600));
  setCursor(Qt::PointingHandCursor);
  setEnabled(!disabled);
  // A minimum width of -1 is the whole width the layout offers.
  setSizePolicy(minimum_.width() < 0 ? QSizePolicy::Expanding : QSizePolicy::Minimum, QSizePolicy::Fixed);
  // An empty callback is not connected, since calling it would throw.
  if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

void AppButton::setDisabledFlag(bool disabled) {
  setEnabled(!disabled);
  update();
}

QSize AppButton::sizeHint() const {
  // The 40 px leave 20 on each side of the text when it is centred.
  const int textWidth = fontMetrics().horizontalAdvance(text()) + 40;
  return QSize(std::max(textWidth, std::max(0, minimum_.width())), std::max(48, minimum_.height()));
}

QSize AppButton::minimumSizeHint() const {
  // This may be narrower than the text, which is why painting elides it.
  return QSize(std::max(0, minimum_.width()), std::max(0, minimum_.height()));
}

void AppButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The extra pixel at the bottom makes room for the shade, drawn 1.5 px lower.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
  // The disabled colour overrides even a background given by the caller.
  const QColor fill = isEnabled() ? background_.value_or(appTheme().designAccent) : appTheme().designDisabled;
  if (isEnabled()) {  // the raised look: a soft shade under the button
    p.setPen(Qt::NoPen);
    p.setBrush(appTheme().buttonShadow);
    p.drawRoundedRect(box.translated(0, 1.5), box.height() / 2, box.height() / 2);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(isDown() ? fill.darker(115) : fill);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  p.setPen(textColor_.value_or(appTheme().designOnAccent));
  p.setFont(font());
  p.drawText(box, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, int(box.width()) - 16));
}

}  // namespace fenmark
