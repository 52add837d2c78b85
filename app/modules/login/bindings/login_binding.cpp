/*
 * Registers a factory for the login controller, so entering the route does not itself construct
 * one.
 */
#include "app/modules/login/bindings/login_binding.h"

#include "app/modules/login/controllers/login_controller.h"
#include "platform/reactive/deps.h"

void LoginBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<LoginController>([] { return new LoginController; });
}
