/*
 * Registers a factory, so the controller is made when first asked for; the route's settings are
 * not used.
 */
#include "app/modules/explore_gpt/bindings/explore_gpt_binding.h"

#include "app/modules/explore_gpt/controllers/explore_gpt_controller.h"
#include "platform/reactive/deps.h"

void ExploreGptBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<ExploreGptController>([] { return new ExploreGptController; });
}
