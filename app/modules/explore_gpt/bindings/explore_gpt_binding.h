#pragma once

#include "platform/reactive/routes.h"

// Registers the explore page's controller lazily.
void ExploreGptBinding(const reactive::RouteSettings& settings);
