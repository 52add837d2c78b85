/*
 * Hands the dependency store a factory for each of two controllers, so neither is built before
 * something asks for it; the route's settings are unused.
 */
#include "app/modules/withdraw/bindings/withdraw_binding.h"

#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "platform/reactive/deps.h"

void WithdrawBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<WithdrawController>([] { return new WithdrawController; });
  reactive::Deps::lazyPut<HistoryAndPayoutController>([] { return new HistoryAndPayoutController; });
}
