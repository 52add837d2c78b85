#include "platform/widgets/gradient_spinner.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace widgets {

GradientSpinner::GradientSpinner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  stops_ = {{0.0, QColor(Qt::white)}, {1.0, QColor(255, 255, 255, 0)}};
  animation_.setStartValue(0.0);
  animation_.setEndValue(360.0);
  animation_.setDuration(period_);
  animation_.setLoopCount(-1);
  animation_.setEasingCurve(QEasingCurve::Linear);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    angle_ = v.toReal();
    update();
  });
}

void GradientSpinner::setGradientStops(const QGradientStops& stops) {
  stops_ = stops;
  update();
}

void GradientSpinner::setPeriod(int ms) {
  period_ = qMax(1, ms);
  animation_.setDuration(period_);
}

void GradientSpinner::setStrokeWidth(qreal width) {
  stroke_ = width;
  update();
}

void GradientSpinner::setArcSpan(qreal degrees) {
  span_ = qBound<qreal>(1, degrees, 360);
  update();
}

void GradientSpinner::setTrackColor(const QColor& color) {
  track_ = color;
  update();
}

void GradientSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (animation_.state() != QAbstractAnimation::Running) animation_.start();
}

void GradientSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  animation_.stop();
}

void GradientSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  const qreal r = side / 2 - stroke_ / 2;
  if (r <= 0) return;
  p.translate(width() / 2.0, height() / 2.0);
  const QRectF circle(-r, -r, 2 * r, 2 * r);

  if (track_.alpha() > 0) {
    p.setPen(QPen(track_, stroke_));
    p.drawEllipse(circle);
  }

  // The painter turns clockwise; the gradient runs counter-clockwise from the head (angle 0)
  // along the arc, so the head carries the first colour and the tail the last.
  // The round cap reaches a little before the head; the gradient starts there so that the cap
  // keeps the head's colour instead of wrapping round to the tail's.
  p.rotate(angle_);
  const qreal cap = qMin<qreal>(30.0, qRadiansToDegrees(stroke_ / 2 / r));
  QConicalGradient g(QPointF(0, 0), -cap);
  QGradientStops scaled;
  if (!stops_.isEmpty()) {
    scaled.append({0.0, stops_.first().second});
    for (const auto& s : stops_) scaled.append({qBound<qreal>(0.0, (cap + s.first * span_) / 360.0, 1.0), s.second});
    scaled.append({1.0, stops_.last().second});
  }
  g.setStops(scaled);
  QPen pen(QBrush(g), stroke_, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.drawArc(circle, 0, int(span_ * 16));
}

}  // namespace widgets
