#pragma once

#include "platform/reactive/routes.h"

// Registers the library's controller lazily.
void LibraryBinding(const reactive::RouteSettings& settings);
