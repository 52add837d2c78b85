/*
 * Places one root view at a time in the window's layout and holds callbacks back until the first
 * is in. The ready state then stays, so replacing the view calls nobody again.
 */
#include "platform/engine/widget_host.h"

#include <QVBoxLayout>

namespace engine {

WidgetHost::WidgetHost(QWidget* window, QStringList arguments) : window_(window), arguments_(std::move(arguments)) {}

void WidgetHost::setRootView(QWidget* view) {
  if (!window_) return;
  auto* layout = window_->layout();
  if (!layout) {
    layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  while (auto* item = layout->takeAt(0)) {
    // Deletion waits for the event loop, so an old view may still be running the code that
    // replaces it.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  layout->addWidget(view);
  if (ready_) return;
  // Set before the callbacks run, so that one asking whenReadyToShow again is answered at once
  // instead of being queued for good.
  ready_ = true;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& cb : waiting) cb();
}

void WidgetHost::whenReadyToShow(std::function<void()> callback) {
  if (ready_) {
    callback();
    return;
  }
  waiting_.append(std::move(callback));
}

}  // namespace engine
