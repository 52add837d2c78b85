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
