/*
 * Turns the size of a widget's window into scale factors against a design frame. An event filter
 * on the widget and its window leads to measure(), which stores a changed size and announces it;
 * the scale getters work from that stored size.
 */
#include "platform/widgets/screen_util.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace widgets {

ScreenUtil::ScreenUtil(QWidget* context, QSizeF designSize) : QObject(context), context_(context), design_(designSize) {
  if (context) context->installEventFilter(this);
  // Nothing can be connected yet, so a signal from this first measure reaches nobody.
  measure();
}

qreal ScreenUtil::scaleWidth() const {
  // A 1920 wide window on a 1280 wide frame gives 1.5.
  return design_.width() > 0 && screen_.width() > 0 ? screen_.width() / design_.width() : 1.0;
}
qreal ScreenUtil::scaleHeight() const {
  return design_.height() > 0 && screen_.height() > 0 ? screen_.height() / design_.height() : 1.0;
}

void ScreenUtil::measure() {
  QWidget* win = context_ ? context_->window() : nullptr;
  if (win != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = win;
    if (window_ && window_ != context_) window_->installEventFilter(this);
  }
  const QSizeF now = window_ ? QSizeF(window_->size()) : QSizeF();
  if (now == screen_) return;
  screen_ = now;
  emit metricsChanged();
}

bool ScreenUtil::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((watched == window_ && type == QEvent::Resize) ||
      (watched == context_ && (type == QEvent::ParentChange || type == QEvent::Show || type == QEvent::Resize)))
    measure();
  return QObject::eventFilter(watched, event);
}

}  // namespace widgets
