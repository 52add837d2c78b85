/*
 * Sets up the objects the space pages work with by registering them in the dependency container,
 * from which views and dialogs look them up.
 */
#include "app/modules/space/main/bindings/space_binding.h"

#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/delete/controllers/delete_confirmation_dialog_controller.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/modules/space/share_dialog/controllers/share_dialog_controller.h"
#include "platform/reactive/deps.h"

void SpaceBinding(const reactive::RouteSettings&) {
  // Goes first: the list and delete controllers take this pointer, so both work on one repository.
  auto* repository = reactive::Deps::put(new SpaceRepositoryImpl);
  reactive::Deps::put(new SpaceController(repository));
  reactive::Deps::put(new CreateUpdateDialogController);
  reactive::Deps::put(new DeleteConfirmationDialogController(repository));
  reactive::Deps::put(new ShareDialogController);
}
