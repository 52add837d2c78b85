#pragma once

#include "platform/reactive/routes.h"

// Registers at once the spaces repository, the list controller and the three dialog controllers.
void SpaceBinding(const reactive::RouteSettings& settings);
