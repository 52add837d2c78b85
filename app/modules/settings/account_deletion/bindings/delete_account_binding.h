#pragma once

#include "platform/reactive/routes.h"

// Registers the account-deletion controller lazily.
void DeleteAccountBinding(const reactive::RouteSettings& settings);
