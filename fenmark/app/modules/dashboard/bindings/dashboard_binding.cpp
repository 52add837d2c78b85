#include "fenmark/app/modules/dashboard/bindings/dashboard_binding.h"

#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "platform/reactive/deps.h"

namespace fenmark {
// Permanent: the dashboard keeps its photo, choices and a design under way while the user visits
// other pages; it is emptied when the user signs out.
void DashboardBinding::dependencies() {
  reactive::Deps::lazyPut<DashboardController>([] { return new DashboardController; }, {}, true);
}
}  // namespace fenmark
