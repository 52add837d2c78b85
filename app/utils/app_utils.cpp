#include "app/utils/app_utils.h"

#include <QApplication>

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
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

void setBottomOverlap(QWidget* holder, int overlap) {
  if (holder) holder->setProperty(kBottomOverlap, overlap);
}
