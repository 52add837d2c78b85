#pragma once

#include "platform/reactive/routes.h"

// Creates the splash controller at once when the route opens.
void SplashBinding(const reactive::RouteSettings& settings);
