/*
 * Gives the dependency registry a factory for the page's controller instead of a finished object;
 * the route settings are unused.
 */
#include "app/modules/settings/account_deletion/bindings/delete_account_binding.h"

#include "app/modules/settings/account_deletion/controllers/delete_account_controller.h"
#include "platform/reactive/deps.h"

void DeleteAccountBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<DeleteAccountController>([] { return new DeleteAccountController; });
}
