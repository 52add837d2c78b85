/*
 * Tries candidate windows from the most to the least specific and returns the first that fits.
 */
#include "app/ui/components/overlay_host.h"

#include <QApplication>
#include <QWidget>

#include "platform/engine/engine_host.h"

QWidget* overlayHostWindow(QWidget* context) {
  if (context) return context->window();
  if (auto* host = engine::currentHost(); host && host->window()) return host->window();
  auto usable = [](QWidget* w) {
    return w && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
  };
  if (QWidget* active = QApplication::activeWindow(); usable(active)) return active;
  QWidget* best = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!usable(top)) continue;
    // Windows are compared by area: 800 by 600 (480000) beats 1000 by 400 (400000).
    if (!best || top->width() * top->height() > best->width() * best->height()) best = top;
  }
  return best;
}
