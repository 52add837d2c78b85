/*
 * Turns a left-button release into a tap and paints the style sheet's box behind the child
 * widgets.
 */
#include "app/ui/components/tap_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

TapArea::TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setAttribute(Qt::WA_StyledBackground);
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the pressed widget even when the pointer has left it, hence the
  // position test.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void TapArea::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
