#pragma once

#include "platform/reactive/routes.h"

// The binding of "/reset-password": a ResetPasswordController, created on first use.
void ResetPasswordBinding(const reactive::RouteSettings& settings);
