#pragma once

#include "platform/reactive/routes.h"

// The shell's registrations: the "default" chat, the chat history and the shell's controller
// lazily; the spaces repository, and the coin balance with the coins controller, at once unless
// they are registered; the space list and the space dialog's form lazily.
void ResponsiveNavBarBinding(const reactive::RouteSettings& settings);
