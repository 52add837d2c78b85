/*
 * Ties the dashboard's path to two callbacks: one creates a new view at each call, the other
 * registers what the view looks up.
 */
#include "fenmark/app/routes/app_pages.h"

#include "fenmark/app/modules/dashboard/bindings/dashboard_binding.h"
#include "fenmark/app/modules/dashboard/views/dashboard_view.h"

namespace fenmark {
QList<reactive::RouteEntry> AppPages::fenmarkModule() {
  return {{QStringLiteral("/fenmark"),
           [](const reactive::RouteSettings&) -> QWidget* { return new DashboardView; },
           [](const reactive::RouteSettings&) { DashboardBinding::dependencies(); },
           {}}};
}
}  // namespace fenmark
