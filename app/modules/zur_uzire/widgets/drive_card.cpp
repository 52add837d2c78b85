/*
 * Paints the rounded face of a card from the theme current at the call, and builds the small named
 * buttons placed on cards and state pages.
 */
#include "app/modules/zur_uzire/widgets/drive_card.h"

#include <QPainter>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/theme_follow.h"

namespace zur_uzire {

QPainterPath paintCardFace(QPainter* p, const QRectF& outline) {
  const AppTheme& t = currentTheme();
  QPainterPath path;
  path.addRoundedRect(outline, 10, 10);
  // Filled before it is stroked, so the border lies on top of the fill.
  p->fillPath(path, t.coverCard);
  p->setPen(QPen(t.divider, 1));
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
  return path;
}

AppButton* compactButton(const QString& text, std::function<void()> onTap, QSize minimumSize, const QString& name,
                         QWidget* parent) {
  AppButtonOptions o;
  o.onTap = std::move(onTap);
  o.width = 0;
  o.minimumSize = minimumSize;
  auto* button = new AppButton(text, o, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace zur_uzire
