/*
 * Animates the wrapper's maximum height, which squeezes or frees the child in its layout.
 */
#include "fenmark/app/ui/components/animated_visibility.h"

#include <QVBoxLayout>

namespace fenmark {

AnimatedVisibility::AnimatedVisibility(QWidget* child, bool visible, QWidget* parent)
    : QWidget(parent), child_(child), shown_(visible), animation_(this, "maximumHeight") {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  animation_.setDuration(kDurationMs);
  animation_.setEasingCurve(QEasingCurve::InOutCubic);
  // The child is hidden only after closing, so it stays visible while shrinking. After opening,
  // the height limit is lifted so that the child can grow later.
  connect(&animation_, &QPropertyAnimation::finished, this, [this] {
    if (!shown_)
      child_->hide();
    else
      setMaximumHeight(QWIDGETSIZE_MAX);
  });
  child_->setVisible(visible);
  setMaximumHeight(visible ? QWIDGETSIZE_MAX : 0);
}

void AnimatedVisibility::setShown(bool visible) {
  if (visible == shown_) return;
  shown_ = visible;
  animation_.stop();
  const int full = std::max(child_->sizeHint().height(), child_->minimumSizeHint().height());
  if (visible) {
    child_->show();
    // Starting from the current height lets a reversed animation continue from where it was:
    // stopped at 50 of 120, it opens from 50.
    animation_.setStartValue(std::min(height(), full));
    animation_.setEndValue(full);
  } else {
    animation_.setStartValue(std::min(height(), full));
    animation_.setEndValue(0);
  }
  animation_.start();
}

}  // namespace fenmark
