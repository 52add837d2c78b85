#include "fenmark/app/modules/dashboard/bindings/dashboard_binding.h"

#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "platform/reactive/deps.h"

namespace fenmark {
void DashboardBinding::dependencies() {
  reactive::Deps::lazyPut<DashboardController>([] { return new DashboardController; });
}
}  // namespace fenmark
