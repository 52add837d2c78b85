#pragma once

#include <QString>

#include "platform/reactive/routes.h"

// The controller tag of a "/chat" route: its ChatArgs' tag, or "default".
QString chatTagOf(const reactive::RouteSettings& settings);
// Registers the chat controller of the route's tag and the chat history, both lazily.
void ChatBinding(const reactive::RouteSettings& settings);
