#pragma once

#include "platform/reactive/routes.h"

// Registers a space's detail controller lazily and the dialog controllers at once (needs a registered spaces
// repository).
void SpaceDetailBinding(const reactive::RouteSettings& settings);
