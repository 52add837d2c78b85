/*
 * Hands the dependency registry two factories, WithdrawController among them because the
 * DealsController constructor looks it up and needs it registered by then.
 */
#include "app/modules/settings/deals/bindings/deals_binding.h"

#include "app/modules/settings/deals/controllers/deals_controller.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "platform/reactive/deps.h"

void DealsBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<WithdrawController>([] { return new WithdrawController; });
  reactive::Deps::lazyPut<DealsController>([] { return new DealsController; });
}
