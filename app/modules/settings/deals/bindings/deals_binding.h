#pragma once

#include "platform/reactive/routes.h"

// Registers the cashback balances and the deals controller lazily.
void DealsBinding(const reactive::RouteSettings& settings);
