#pragma once

#include "platform/reactive/routes.h"

// Registers the chat history lazily.
void ChatHistoryBinding(const reactive::RouteSettings& settings);
