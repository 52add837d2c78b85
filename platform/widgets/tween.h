// A number that eases to each new target from wherever it stands, over a fixed time: the drawn
// size, fill or colour mix of a widget that changes state. A new target while it runs turns it
// around from its current value, so a quick back-and-forth never jumps.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

namespace widgets {

class Tween : public QObject {
  Q_OBJECT
 public:
  Tween(int durationMs, qreal initial, QObject* parent = nullptr);

  void setEasingCurve(const QEasingCurve& curve) { animation_.setEasingCurve(curve); }
  // Eases to `target`; nothing happens when it stands there or is already on its way.
  void setTarget(qreal target);
  // Stands at `value` at once (the first state of a widget, which has nothing to change from).
  void jumpTo(qreal value);

  qreal value() const { return value_; }
  qreal target() const { return target_; }
  bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
  const QVariantAnimation& animation() const { return animation_; }

  // CSS's ease-out, the curve many state changes of the screens use.
  static QEasingCurve easeOut();
  // Material's fast-out-slow-in, the curve of panels that open and close.
  static QEasingCurve fastOutSlowIn();

 signals:
  void changed(qreal value);

 private:
  QVariantAnimation animation_;
  qreal value_;
  qreal target_;
};

}  // namespace widgets
