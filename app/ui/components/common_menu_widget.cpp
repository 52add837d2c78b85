/*
 * Stacks the given rows in a column and paints the rounded card behind them, looking up the fill
 * at each paint.
 */
#include "app/ui/components/common_menu_widget.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/ui/components/theme_follow.h"

CommonMenuWidget::CommonMenuWidget(const QList<QWidget*>& children, std::optional<QColor> backgroundColor,
                                   QWidget* parent)
    : QWidget(parent), background_(backgroundColor) {
  // Leaves the area outside the rounded corners unfilled.
  setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(8, 8, 8, 8);
  column_->setSpacing(0);
  // The layout sets the card's minimum size, so it cannot be squeezed smaller than its rows need.
  column_->setSizeConstraint(QLayout::SetMinimumSize);
  for (QWidget* c : children) column_->addWidget(c, 0, Qt::AlignLeft);
  // The size hint is the upper limit, so a surrounding layout does not stretch the card.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  followTheme(this, [this] { update(); });
}

void CommonMenuWidget::setBackgroundColor(std::optional<QColor> color) {
  background_ = color;
  update();
}

void CommonMenuWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Without a colour the card takes the theme's card colour.
  p.setBrush(background_ ? *background_ : appTheme().menuCardBackground);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}
