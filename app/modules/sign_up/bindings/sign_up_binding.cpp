/*
 * Registers only a factory and ignores the route's settings; the view's Deps::find asks for the
 * controller.
 */
#include "app/modules/sign_up/bindings/sign_up_binding.h"

#include "app/modules/sign_up/controllers/sign_up_controller.h"
#include "platform/reactive/deps.h"

void SignUpBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<SignUpController>([] { return new SignUpController; });
}
