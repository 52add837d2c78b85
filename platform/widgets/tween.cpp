/*
 * Wraps a QVariantAnimation so that value_ holds the current number and target_ its destination.
 * Both setTarget() and jumpTo() stop a running animation first; changed() reports each step.
 */
#include "platform/widgets/tween.h"

#include <QPointF>

namespace widgets {
namespace {
QEasingCurve cubicBezier(QPointF c1, QPointF c2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
  return curve;
}
}  // namespace

Tween::Tween(int durationMs, qreal initial, QObject* parent) : QObject(parent), value_(initial), target_(initial) {
  animation_.setDuration(durationMs);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Setting new end points on a stopped animation can emit a value; it must not overwrite
    // value_.
    if (animation_.state() != QAbstractAnimation::Running) return;
    value_ = v.toReal();
    emit changed(value_);
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    // stop() does not emit finished(), so this lands on the target only after a full run.
    value_ = target_;
    emit changed(value_);
  });
}

void Tween::setTarget(qreal target) {
  if (target == target_) return;
  target_ = target;
  animation_.stop();
  // Turned back at 0.6 on the way from 0 to 1, it runs from 0.6 to 0 over the full duration.
  animation_.setStartValue(value_);
  animation_.setEndValue(target);
  animation_.start();
}

void Tween::jumpTo(qreal value) {
  animation_.stop();
  const bool moved = value != value_;
  value_ = target_ = value;
  if (moved) emit changed(value_);
}

QEasingCurve Tween::easeOut() { return cubicBezier(QPointF(0, 0), QPointF(0.58, 1)); }
QEasingCurve Tween::fastOutSlowIn() { return cubicBezier(QPointF(0.4, 0), QPointF(0.2, 1)); }

}  // namespace widgets
