/*
 * Paints one line of text at its natural size, or shrunk in proportion when the widget is narrower
 * than the text. Text and font both feed the natural size, so changing them also refreshes the
 * layout; colour and alignment only repaint.
 */
#include "platform/widgets/fitted_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace widgets {

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text), font_(font()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedLabel::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}
void FittedLabel::setTextFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}
void FittedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}
void FittedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

// Rounded up plus one pixel: an advance of 99.2 gives 101, and empty text still has a width of 1.
QSize FittedLabel::naturalSize() const {
  QFontMetricsF fm(font_);
  return QSize(int(std::ceil(fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height())));
}

// A width of 1 lets a layout squeeze the label; scale() then makes the text fit.
QSize FittedLabel::minimumSizeHint() const { return QSize(1, naturalSize().height()); }

qreal FittedLabel::scale() const {
  const QSize n = naturalSize();
  if (n.width() <= 0 || width() >= n.width()) return 1.0;
  return qreal(width()) / n.width();
}

void FittedLabel::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font_);
  p.setPen(color_);
  const QSizeF n = naturalSize();
  const qreal s = scale();
  const QSizeF drawn = n * s;
  qreal x = 0;
  if (alignment_ & Qt::AlignHCenter)
    x = (width() - drawn.width()) / 2;
  else if (alignment_ & Qt::AlignRight)
    x = width() - drawn.width();
  const qreal y = (height() - drawn.height()) / 2;
  // Move first, then scale, so that x and y stay in widget pixels.
  p.translate(x, y);
  p.scale(s, s);
  p.drawText(QRectF(QPointF(0, 0), n), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

}  // namespace widgets
