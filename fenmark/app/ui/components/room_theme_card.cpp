/*
 * Paints a selectable tile: a picture cropped to fill the upper part, a name strip below it, and
 * an accent border with a check mark when selected. A click only calls the given callback; the
 * selected look changes solely through setSelected, so the owner decides which tile is marked.
 */
#include "fenmark/app/ui/components/room_theme_card.h"

#include <QPainter>
#include <QPainterPath>

#include "app/ui/components/theme_follow.h"
#include "fenmark/app/fenmark_module.h"
#include "fenmark/app/ui/components/design_text.h"
#include "platform/widgets/svg_icon.h"

namespace fenmark {

RoomThemeCard::RoomThemeCard(const QString& name, const QString& imageAsset, bool selected, std::function<void()> onTap,
                             QWidget* parent)
    : QAbstractButton(parent), selected_(selected), picture_(packageResource(imageAsset)) {
  setText(name);
  setFont(designFont(13, 500));
  setCursor(Qt::PointingHandCursor);
  setMinimumSize(90, 92);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // An empty function is not connected, since calling it would throw.
  if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

void RoomThemeCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void RoomThemeCard::paintEvent(QPaintEvent*) {
  const AppTheme& theme = appTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = 10;
  // The strip grows with the font and the picture gets the rest. A font height of 17 gives a strip
  // of 29, which leaves 62 of the 91 px inside a card 92 px high.
  const int nameHeight = fontMetrics().height() + 12;
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  const QRectF pictureBox(box.left(), box.top(), box.width(), box.height() - nameHeight);
  if (!picture_.isNull()) {
    p.save();
    p.setClipPath(clip);
    const QSizeF scaled = QSizeF(picture_.size()).scaled(pictureBox.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(pictureBox.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    // Intersecting keeps the rounded top corners set just before, while stopping the enlarged
    // picture from running into the name strip.
    p.setClipRect(pictureBox, Qt::IntersectClip);
    p.drawPixmap(target, picture_, picture_.rect());
    p.restore();
  }
  if (selected_) {
    const QSize mark(24, 24);
    const QImage check = widgets::renderSvg(packageResource(QStringLiteral("assets/images/check_round.svg")), mark,
                                            theme.designAccent, devicePixelRatioF())
                             .toImage();
    // Sits 4 px in from the picture's top right corner: in a card 90 px wide the right edge is at
    // 89.5, so the mark starts at x = 61.5.
    const QPointF at(pictureBox.right() - mark.width() - 4, pictureBox.top() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.designOnAccent);
    // The disc is drawn first and is 2 px smaller on each side, so it backs the check mark without
    // reaching the mark's outer edge.
    p.drawEllipse(QRectF(at, QSizeF(mark)).adjusted(2, 2, -2, -2));
    p.drawImage(QRectF(at, QSizeF(mark)), check);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(selected_ ? theme.designAccent : theme.designBorder, selected_ ? 1.5 : 1));
  p.drawRoundedRect(box, radius, radius);
  p.setPen(selected_ ? theme.designAccent : theme.designText);
  p.setFont(font());
  const QRectF nameBox(box.left() + 6, pictureBox.bottom(), box.width() - 12, nameHeight);
  p.drawText(nameBox, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, int(nameBox.width())));
}

}  // namespace fenmark
