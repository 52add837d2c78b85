// A picture that can be zoomed (wheel, keys + and -) and panned (drag) between two scales given
// relative to the box: `minFitFactor` times the scale that fits the picture inside the box and
// `maxCoverFactor` times the scale that makes it cover the box. It opens at the fitting scale,
// centred. With zooming off it stays fitted and centred.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace widgets {

class ZoomableImage : public QWidget {
  Q_OBJECT
 public:
  explicit ZoomableImage(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  void setZoomEnabled(bool enabled);
  bool zoomEnabled() const { return zoomEnabled_; }
  void setScaleBounds(qreal minFitFactor, qreal maxCoverFactor);

  // Scales of the current box; 1 is one image pixel per logical pixel.
  qreal fitScale() const;
  qreal coverScale() const;
  qreal minScale() const { return fitScale() * minFit_; }
  qreal maxScale() const { return coverScale() * maxCover_; }
  qreal scale() const;
  // Multiplies the scale by `factor` about `anchor` (widget coordinates), within the bounds.
  void zoomBy(qreal factor, QPointF anchor);
  void resetView();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF imageRect() const;
  void clampOffset();

  QImage image_;
  bool zoomEnabled_ = true;
  qreal minFit_ = 0.8, maxCover_ = 2.0;
  qreal relScale_ = 1.0;  // the scale as a multiple of fitScale()
  QPointF offset_;        // of the picture's centre from the box's centre
  QPointF dragFrom_;
  bool dragging_ = false;
};

}  // namespace widgets
