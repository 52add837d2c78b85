/*
 * Forwards show and dismiss to one shared handler set; each handler is checked separately, an
 * empty one does nothing.
 */
#include "app/utils/busy_overlay.h"

namespace {
BusyOverlay::Handlers& handlers() {
  static BusyOverlay::Handlers h;
  return h;
}
}  // namespace

void BusyOverlay::install(Handlers h) { handlers() = std::move(h); }

void BusyOverlay::show() {
  if (handlers().show) handlers().show();
}

void BusyOverlay::dismiss() {
  if (handlers().dismiss) handlers().dismiss();
}
