#pragma once

#include "platform/reactive/routes.h"

// The binding of "/login": a LoginController, created on first use.
void LoginBinding(const reactive::RouteSettings& settings);
