#pragma once

#include "platform/reactive/routes.h"

// Registers the cashback balances and the payout history lazily (both pages need both).
void WithdrawBinding(const reactive::RouteSettings& settings);
