/*
 * Gives the registry a factory building the controller with its default repository, ignoring the
 * route settings.
 */
#include "app/modules/library/bindings/library_binding.h"

#include "app/modules/library/controllers/library_controller.h"
#include "platform/reactive/deps.h"

void LibraryBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<LibraryController>([] { return new LibraryController; });
}
