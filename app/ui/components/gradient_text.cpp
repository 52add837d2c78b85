/*
 * Draws the text into an off-screen image as a mask, replaces its colour with the gradient and
 * copies the result to the widget. sizeHint() is both the layout size and the box that the
 * gradient's fractions are scaled to.
 */
#include "app/ui/components/gradient_text.h"

#include <QImage>
#include <QPainter>
#include <cmath>

GradientText::GradientText(const QString& text, const QLinearGradient& gradient, std::optional<TextStyle> style,
                           QWidget* parent)
    : QWidget(parent), text_(text), gradient_(gradient) {
  font_ = style ? style->font() : font();
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

void GradientText::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

QSize GradientText::sizeHint() const {
  QFontMetricsF fm(font_);
  // Rounded up so that no glyph edge is cut: an advance of 40.2 and a height of 15.5 give 42 by
  // 16.
  return {int(std::ceil(fm.horizontalAdvance(text_))) + 1, int(std::ceil(fm.height()))};
}

void GradientText::paintEvent(QPaintEvent*) {
  const QSize box = sizeHint();
  const qreal dpr = devicePixelRatioF();
  // The image has device pixels, the painting logical ones: a 42 by 16 box at ratio 2 takes 84 by
  // 32 pixels.
  QImage img(box * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(Qt::color1);  // only the glyphs' coverage counts: the gradient replaces the colour
    p.drawText(QRectF(QPointF(0, 0), QSizeF(box)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    // The gradient spans the text's own box; only the glyphs keep it.
    QLinearGradient g(QPointF(gradient_.start().x() * box.width(), gradient_.start().y() * box.height()),
                      QPointF(gradient_.finalStop().x() * box.width(), gradient_.finalStop().y() * box.height()));
    g.setStops(gradient_.stops());
    g.setSpread(gradient_.spread());
    // SourceIn multiplies the fill by the alpha already there, so empty pixels stay clear. On the
    // widget itself, whatever lay behind the text would count too.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(box)), g);
  }
  QPainter p(this);
  p.drawImage(QPointF(0, (height() - box.height()) / 2.0), img);
}
