/*
 * The factory passes no repository, so the controller makes its own real one when built.
 */
#include "app/modules/vided_ozo/bindings/vided_ozo_binding.h"

#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"
#include "platform/reactive/deps.h"

void VidedOzoBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<VidedOzoController>([] { return new VidedOzoController; });
}
