// A busy indicator: a circular arc painted with a colour gradient along its length, turning without
// end. It animates only while it is visible.
#pragma once

#include <QGradientStops>
#include <QVariantAnimation>
#include <QWidget>

namespace widgets {

class GradientSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit GradientSpinner(QWidget* parent = nullptr);

  // Colours from the arc's head to its tail.
  void setGradientStops(const QGradientStops& stops);
  QGradientStops gradientStops() const { return stops_; }
  // Time of one full turn.
  void setPeriod(int milliseconds);
  int period() const { return period_; }
  void setStrokeWidth(qreal width);
  // Length of the arc in degrees.
  void setArcSpan(qreal degrees);
  // Colour of the full circle under the arc (transparent: no track).
  void setTrackColor(const QColor& color);

  qreal angle() const { return angle_; }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

  QSize sizeHint() const override { return {45, 45}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QGradientStops stops_;
  int period_ = 1500;
  qreal stroke_ = 4.5;
  qreal span_ = 300;
  QColor track_ = Qt::transparent;
  qreal angle_ = 0;
  QVariantAnimation animation_;
};

}  // namespace widgets
