#pragma once

#include "platform/reactive/routes.h"

// Registers the settings controller lazily ("/settings-main").
void SettingsBinding(const reactive::RouteSettings& settings);
