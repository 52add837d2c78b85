#pragma once

#include "platform/reactive/routes.h"

// Registers the style questionnaire's controller lazily.
void VidedOzoBinding(const reactive::RouteSettings& settings);
