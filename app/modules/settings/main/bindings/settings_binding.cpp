/*
 * Hands the registry a factory, so no controller is built until one is asked for.
 */
#include "app/modules/settings/main/bindings/settings_binding.h"

#include "app/modules/settings/main/controllers/settings_controller.h"
#include "platform/reactive/deps.h"

void SettingsBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<SettingsController>([] { return new SettingsController; });
}
