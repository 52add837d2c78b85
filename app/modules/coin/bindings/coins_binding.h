#pragma once

#include "platform/reactive/routes.h"

// Registers the coins dashboard's controller lazily.
void CoinsHistoryBinding(const reactive::RouteSettings& settings);
