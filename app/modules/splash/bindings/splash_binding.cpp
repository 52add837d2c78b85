/*
 * Registers a newly created splash controller as a dependency, ignoring the route settings.
 */
#include "app/modules/splash/bindings/splash_binding.h"

#include "app/modules/splash/controllers/splash_controller.h"
#include "platform/reactive/deps.h"

void SplashBinding(const reactive::RouteSettings&) { reactive::Deps::put(new SplashController); }
