/*
 * Holds a pager's position as one fractional number and reports each change through
 * positionChanged. Animated moves and direct jumps both end in setPosition, which drops repeats.
 * Targets are clamped by the page count, which starts at one, so it must be set before the pager
 * can leave page 0.
 */
#include "app/modules/vided_ozo/controllers/page_controller.h"

#include <QtGlobal>
#include <cmath>

PageController::PageController(int initialPage, double viewportFraction, QObject* parent)
    : QObject(parent), fraction_(viewportFraction), position_(initialPage) {
  // Only a running move moves the pager: setting up the next move would otherwise report the
  // values of the last one.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (animation_.state() == QAbstractAnimation::Running) setPosition(v.toDouble());
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] { setPosition(animation_.endValue().toDouble()); });
}

int PageController::page() const { return int(std::lround(position_)); }

void PageController::setPageCount(int count) { count_ = qMax(0, count); }

void PageController::attach(QObject* view) { view_ = view; }
void PageController::detach(QObject* view) {
  // A late detach from an old view must not cut off the one attached since.
  if (view_ == view) view_ = nullptr;
}

void PageController::animateToPage(int page, int ms, QEasingCurve curve) {
  const int target = qBound(0, page, qMax(0, count_ - 1));
  animation_.stop();
  // Both sides are shifted by one because qFuzzyCompare does not work against zero, which is page
  // 0.
  if (qFuzzyCompare(position_ + 1, target + 1.0)) return;
  animation_.setStartValue(position_);
  animation_.setEndValue(double(target));
  animation_.setDuration(ms);
  animation_.setEasingCurve(curve);
  animation_.start();
}

void PageController::jumpTo(double position) {
  animation_.stop();
  setPosition(qBound(0.0, position, double(qMax(0, count_ - 1))));
}

void PageController::setPosition(double position) {
  if (position == position_) return;
  position_ = position;
  emit positionChanged(position_);
}
