/*
 * Registers the controllers a chat route needs. The chat controller is registered under the
 * route's tag, so routes with different tags get separate controllers, while the history goes in
 * without a tag.
 */
#include "app/modules/chat/bindings/chat_binding.h"

#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/models/chat_args.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "platform/reactive/deps.h"

QString chatTagOf(const reactive::RouteSettings& settings) {
  // canConvert() also accepts types that merely convert to ChatArgs; the type id comparison admits
  // only ChatArgs itself.
  if (settings.arguments.canConvert<ChatArgs>() && settings.arguments.typeId() == qMetaTypeId<ChatArgs>()) {
    const QString tag = settings.arguments.value<ChatArgs>().tag;
    if (!tag.isEmpty()) return tag;
  }
  return QStringLiteral("default");
}

void ChatBinding(const reactive::RouteSettings& settings) {
  reactive::Deps::lazyPut<ChatController>([] { return new ChatController; }, chatTagOf(settings));
  reactive::Deps::lazyPut<ChatHistoryController>([] { return new ChatHistoryController; });
}
