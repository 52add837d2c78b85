/*
 * Shows an image from two pieces of view state: relScale_, a multiple of the fitting scale, and
 * offset_, the shift of the picture's centre. Wheel and keys go through zoomBy(), dragging changes
 * the offset directly, and both then call clampOffset() before repainting. imageRect() combines
 * the state with the current box, for painting and clamping alike. A new image, new bounds or
 * switching zoom resets the view.
 */
#include "platform/widgets/zoomable_image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace widgets {

ZoomableImage::ZoomableImage(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events arrive only while a button is held, which is all that dragging
  // needs.
  setMouseTracking(false);
}

void ZoomableImage::setImage(const QImage& image) {
  image_ = image;
  resetView();
}

void ZoomableImage::setZoomEnabled(bool enabled) {
  zoomEnabled_ = enabled;
  setCursor(enabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
  resetView();
}

void ZoomableImage::setScaleBounds(qreal minFitFactor, qreal maxCoverFactor) {
  minFit_ = minFitFactor;
  maxCover_ = maxCoverFactor;
  resetView();
}

void ZoomableImage::resetView() {
  relScale_ = 1.0;
  offset_ = {};
  update();
}

qreal ZoomableImage::fitScale() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return 1.0;
  // Dividing by the pixel ratio gives the size in logical pixels, the unit of the widget's box.
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio();
  // A 400x200 image in a 200x200 box fits at 0.5, the smaller ratio, and covers at 1, the larger.
  return std::min(width() / natural.width(), height() / natural.height());
}

qreal ZoomableImage::coverScale() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return 1.0;
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio();
  return std::max(width() / natural.width(), height() / natural.height());
}

qreal ZoomableImage::scale() const { return fitScale() * relScale_; }

QRectF ZoomableImage::imageRect() const {
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio();
  const QSizeF shown = natural * scale();
  const QPointF centre = QRectF(rect()).center() + offset_;
  return QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

void ZoomableImage::clampOffset() {
  // The picture may not leave the box: a side smaller than the box stays centred.
  const QRectF r = imageRect();
  // Half the overhang is the room to move: a picture 300 wide in a box 200 wide may shift by 50
  // either way, one 150 wide by 0.
  const qreal freeX = std::max<qreal>(0, (r.width() - width()) / 2);
  const qreal freeY = std::max<qreal>(0, (r.height() - height()) / 2);
  offset_.setX(std::clamp(offset_.x(), -freeX, freeX));
  offset_.setY(std::clamp(offset_.y(), -freeY, freeY));
}

void ZoomableImage::zoomBy(qreal factor, QPointF anchor) {
  if (!zoomEnabled_ || image_.isNull()) return;
  const qreal before = scale();
  // std::clamp needs the lower bound not above the upper one, so the factors given to
  // setScaleBounds() must keep that order.
  const qreal target = std::clamp(before * factor, minScale(), maxScale());
  if (qFuzzyCompare(target, before)) return;
  // Keep the image point under the anchor where it is.
  const QPointF centre = QRectF(rect()).center() + offset_;
  const QPointF fromCentre = anchor - centre;
  // Stored relative to the fitting scale, so the zoom follows the box when the widget is resized.
  relScale_ = target / fitScale();
  // In a box 200 wide with no offset, doubling about x = 150 gives 150 - 50 * 2 - 100 = -50, and
  // the point at 150 stays put. The clamp that follows can still shift it near an edge.
  offset_ = anchor - fromCentre * (target / before) - QRectF(rect()).center();
  clampOffset();
  update();
}

void ZoomableImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(imageRect(), image_);
}

void ZoomableImage::wheelEvent(QWheelEvent* event) {
  if (!zoomEnabled_) return QWidget::wheelEvent(event);
  // One ordinary wheel notch is 120 units, so it scales by 1.2; finer devices send fractions, and
  // 60 gives about 1.095.
  const qreal steps = event->angleDelta().y() / 120.0;
  zoomBy(std::pow(1.2, steps), event->position());
  event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent* event) {
  if (!zoomEnabled_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void ZoomableImage::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  offset_ += event->position() - dragFrom_;
  // Moving the start along makes each event add only its own step, so after pushing against an
  // edge the picture follows at once when the drag turns back.
  dragFrom_ = event->position();
  clampOffset();
  update();
}

void ZoomableImage::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
}

void ZoomableImage::keyPressEvent(QKeyEvent* event) {
  // Equal counts as plus because many keyboards have both on one key, with plus needing Shift.
  if (zoomEnabled_ && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
    zoomBy(1.25, QRectF(rect()).center());
  } else if (zoomEnabled_ && event->key() == Qt::Key_Minus) {
    // 0.8 is the inverse of 1.25, so minus undoes plus unless a bound cut the step short.
    zoomBy(0.8, QRectF(rect()).center());
  } else {
    QWidget::keyPressEvent(event);
  }
}

// A changed box leaves different room to move, so the old offset is limited again.
void ZoomableImage::resizeEvent(QResizeEvent*) { clampOffset(); }

}  // namespace widgets
