/*
 * Gives the Deps registry a factory for CoinsHistoryController, which the view's constructor finds
 * there.
 */
#include "app/modules/coin/bindings/coins_binding.h"

#include "app/modules/coin/controllers/coins_controller.h"
#include "platform/reactive/deps.h"

void CoinsHistoryBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<CoinsHistoryController>([] { return new CoinsHistoryController; });
}
