#pragma once

#include "platform/reactive/routes.h"

// The binding of "/sign-up": a SignUpController, created on first use.
void SignUpBinding(const reactive::RouteSettings& settings);
