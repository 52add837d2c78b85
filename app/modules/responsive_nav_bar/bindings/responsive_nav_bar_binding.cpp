/*
 * Registers the controllers and repositories of the navigation shell when its route opens. Lazy
 * entries are only factories, so one may look up something registered further down, as long as
 * nothing asks for it before this function has finished.
 */
#include "app/modules/responsive_nav_bar/bindings/responsive_nav_bar_binding.h"

#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "platform/reactive/deps.h"

using reactive::Deps;

void ResponsiveNavBarBinding(const reactive::RouteSettings&) {
  // The tag must match the one ResponsiveNavBarController uses to find its chat.
  Deps::lazyPut<ChatController>([] { return new ChatController; }, QStringLiteral("default"));
  Deps::lazyPut<ChatHistoryController>([] { return new ChatHistoryController; });
  Deps::lazyPut<ResponsiveNavBarController>([] { return new ResponsiveNavBarController; });
  // The check keeps an instance that is already registered, with its state, when the shell is
  // opened again. The SpaceController factory below depends on this repository.
  if (!Deps::isRegistered<SpaceRepositoryImpl>()) Deps::put(new SpaceRepositoryImpl);
  Deps::lazyPut<SpaceController>([] { return new SpaceController(Deps::find<SpaceRepositoryImpl>()); });
  Deps::lazyPut<CreateUpdateDialogController>([] { return new CreateUpdateDialogController; });
  if (!Deps::isRegistered<CoinsRepository>()) Deps::put(new CoinsRepository);
  if (!Deps::isRegistered<CoinsHistoryController>()) Deps::put(new CoinsHistoryController);
}
