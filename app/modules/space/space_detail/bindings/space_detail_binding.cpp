/*
 * Registers what the space page and its dialogs look up. The repository and the detail controller
 * are given as factories, while the three dialog controllers are created at once.
 */
#include "app/modules/space/space_detail/bindings/space_detail_binding.h"

#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/delete/controllers/delete_confirmation_dialog_controller.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/modules/space/share_dialog/controllers/share_dialog_controller.h"
#include "app/modules/space/space_detail/controllers/space_detail_controller.h"
#include "platform/reactive/deps.h"

void SpaceDetailBinding(const reactive::RouteSettings&) {
  // Registered under the interface type, which is what the factory below looks up; the delete
  // dialog's look-up of SpaceRepositoryImpl is a separate registration.
  reactive::Deps::lazyPut<SpaceRepository>([] { return new SpaceRepositoryImpl; });
  reactive::Deps::lazyPut<SpaceDetailController>(
      [] { return new SpaceDetailController(reactive::Deps::find<SpaceRepository>()); });
  reactive::Deps::put(new CreateUpdateDialogController);
  // The spaces repository registered by "/space" or by the shell; the look-up fails without one.
  reactive::Deps::put(new DeleteConfirmationDialogController(reactive::Deps::find<SpaceRepositoryImpl>()));
  reactive::Deps::put(new ShareDialogController);
}
