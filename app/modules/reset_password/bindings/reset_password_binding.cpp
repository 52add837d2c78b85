/*
 * Registers the factory from which the password-reset page gets its controller; nothing is
 * constructed at this point.
 */
#include "app/modules/reset_password/bindings/reset_password_binding.h"

#include "app/modules/reset_password/controllers/reset_password_controller.h"
#include "platform/reactive/deps.h"

void ResetPasswordBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<ResetPasswordController>([] { return new ResetPasswordController; });
}
