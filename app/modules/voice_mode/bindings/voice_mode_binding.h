#pragma once

#include "platform/reactive/routes.h"

// Registers the voice mode's controller lazily.
void VoiceModeBinding(const reactive::RouteSettings& settings);
