#include "fenmark/app/routes/app_pages.h"

#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "fenmark/app/modules/dashboard/views/dashboard_view.h"
#include "platform/reactive/deps.h"

namespace fenmark {
QList<reactive::RouteEntry> AppPages::fenmarkModule() {
  return {{QStringLiteral("/fenmark"),
           [](const reactive::RouteSettings&) -> QWidget* { return new DashboardView; },
           [](const reactive::RouteSettings&) {
             reactive::Deps::lazyPut<DashboardController>([] { return new DashboardController; });
           },
           {}}};
}
}  // namespace fenmark
