/*
 * Measures the application window and tells pages how much of their bottom is covered. The covered
 * height is a dynamic property on a holder widget, found by walking up from the page, so neither
 * needs a pointer to the other. An event filter on the page repeats that walk and passes on
 * changed values only.
 */
#include "app/utils/app_utils.h"

#include <QApplication>
#include <QEvent>

#include "platform/engine/engine_host.h"

namespace {
std::optional<double>& override_() {
  static std::optional<double> w;
  return w;
}
}  // namespace

void setAppWindowWidthOverride(std::optional<double> width) { override_() = width; }

double appWindowWidth() {
  if (override_()) return *override_();
  QWidget* w = engine::currentHost() ? engine::currentHost()->window() : nullptr;
  if (!w) {
    // Without a host window the widest visible top-level counts; with none visible the width is 0,
    // which the chooser reads as phone.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && (!w || top->width() > w->width())) w = top;
  }
  // Widget sizes are logical pixels already (the device-pixel ratio is applied below them).
  return w ? double(w->width()) : 0.0;
}

void hideKeyboard() {
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
}

namespace {
constexpr char kBottomOverlap[] = "varnelBottomOverlap";
}

int bottomOverlap(const QWidget* page) {
  for (const QWidget* w = page; w; w = w->parentWidget()) {
    const QVariant v = w->property(kBottomOverlap);
    // The nearest widget with the property wins, even when its value is 0.
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

void setBottomOverlap(QWidget* holder, int overlap) {
  if (holder) holder->setProperty(kBottomOverlap, overlap);
}

namespace {
class BottomOverlapFollower : public QObject {
 public:
  BottomOverlapFollower(QWidget* page, std::function<void(int)> apply)
      : QObject(page), page_(page), apply_(std::move(apply)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
      const int now = bottomOverlap(page_);
      if (now != last_) {
        last_ = now;
        if (apply_) apply_(now);
      }
    }
    return false;
  }

 private:
  QWidget* page_;
  std::function<void(int)> apply_;
  // No overlap seen yet: -1 differs from 0, so the first event reports even an overlap of 0.
  int last_ = -1;
};
}  // namespace

void followBottomOverlap(QWidget* page, std::function<void(int)> apply) {
  if (!page) return;
  // The page owns the follower, so both go together.
  page->installEventFilter(new BottomOverlapFollower(page, std::move(apply)));
}
