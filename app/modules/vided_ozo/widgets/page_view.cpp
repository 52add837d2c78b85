/*
 * Places pages side by side from the controller's fractional position, and turns a left-button
 * drag into new positions. A drag moves no page itself: `eventFilter` calls the controller, and
 * `relayout` sets every geometry when `positionChanged` arrives, and on resize and show.
 * `relayout` also builds missing pages and reports those that have just come into view.
 */
#include "app/modules/vided_ozo/widgets/page_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <cmath>

#include "app/modules/vided_ozo/controllers/page_controller.h"

PageView::PageView(PageController* controller, int count, Builder builder, bool swipeable, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      builder_(std::move(builder)),
      swipeable_(swipeable),
      pages_(count, nullptr),
      inView_(count, false) {
  controller->setPageCount(count);
  controller->attach(this);
  connect(controller, &PageController::positionChanged, this, [this] { relayout(); });
  // The pager filters its own events too, so a drag can begin on its bare area as well as on a
  // page.
  if (swipeable_) installEventFilter(this);
}

PageView::~PageView() {
  if (controller_) controller_->detach(this);
}

QList<int> PageView::visiblePages() const {
  QList<int> out;
  for (int i = 0; i < inView_.size(); ++i)
    if (inView_[i]) out << i;
  return out;
}

void PageView::resizeEvent(QResizeEvent*) { relayout(); }
void PageView::showEvent(QShowEvent*) { relayout(); }

// An event filter sees only the object it is installed on, so each descendant that exists at this
// moment gets one.
void PageView::watch(QWidget* w) {
  w->installEventFilter(this);
  for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
}

void PageView::relayout() {
  if (!controller_ || width() <= 0) return;
  // Width 1000 and fraction 0.8 give pages of 800 and a left edge of 100. At position 1, page 1
  // starts at 100, page 0 at -700 and page 2 at 900, so parts of all three show.
  const double pageWidth = width() * controller_->viewportFraction();
  const double left = (width() - pageWidth) / 2;
  const double pos = controller_->position();
  QList<int> entered;
  for (int i = 0; i < pages_.size(); ++i) {
    const double x = left + (i - pos) * pageWidth;
    // Half a pixel of tolerance keeps a page that only touches the edge through rounding from
    // being built and reported.
    const bool visible = x < width() - 0.5 && x + pageWidth > 0.5;
    if (visible && !pages_[i]) {
      pages_[i] = builder_(i, this);
      if (swipeable_) watch(pages_[i]);
    }
    if (QWidget* p = pages_[i]) {
      p->setGeometry(int(std::lround(x)), 0, int(std::lround(pageWidth)), height());
      p->setVisible(visible);
    }
    if (visible && !inView_[i]) entered << i;
    inView_[i] = visible;
  }
  // Emitted after the loop, so that a slot finds every geometry and `inView_` already up to date.
  for (int i : entered) emit pageEntered(i);
}

bool PageView::eventFilter(QObject* watched, QEvent* event) {
  if (!swipeable_ || !controller_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        pressed_ = true;
        dragging_ = false;
        pressAt_ = e->globalPosition().toPoint();
        pressPosition_ = controller_->position();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!pressed_) break;
      const int dx = e->globalPosition().toPoint().x() - pressAt_.x();
      if (!dragging_ && std::abs(dx) >= QApplication::startDragDistance()) {
        dragging_ = true;
        // A button under the finger does not take the drag for a tap.
        for (QWidget* w = qobject_cast<QWidget*>(watched); w && w != this; w = w->parentWidget())
          if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setDown(false);
      }
      if (dragging_) {
        const double pageWidth = qMax(1.0, width() * controller_->viewportFraction());
        // Dragging 200 to the left over pages of 800 from position 1 gives 1.25.
        controller_->jumpTo(pressPosition_ - dx / pageWidth);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const bool wasDragging = dragging_;
      pressed_ = dragging_ = false;
      if (wasDragging) {
        const double moved = controller_->position() - pressPosition_;
        int target = int(std::lround(controller_->position()));
        // A short drag still turns the page: 1.25 rounds back to the starting page 1, but 0.25 is
        // over 0.15, so the target becomes 2. A drag to 1.6 already rounds to 2 and gets no extra
        // step.
        if (std::abs(moved) > 0.15 && target == int(std::lround(pressPosition_))) target += moved > 0 ? 1 : -1;
        controller_->animateToPage(target, 300, QEasingCurve(QEasingCurve::OutCubic));
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
