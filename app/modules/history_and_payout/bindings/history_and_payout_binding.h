#pragma once

#include "platform/reactive/routes.h"

// Registers the payout history and the cashback balances lazily (both pages need both).
void HistoryAndPayoutBinding(const reactive::RouteSettings& settings);
