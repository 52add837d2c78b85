/*
 * Hands the dependency registry a factory for the history controller instead of a finished
 * instance.
 */
#include "app/modules/chat_history/bindings/chat_history_binding.h"

#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "platform/reactive/deps.h"

void ChatHistoryBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<ChatHistoryController>([] { return new ChatHistoryController; });
}
