/*
 * Carries a confirmed deletion from request to refreshed list as one coroutine. The in-flight flag
 * covers the wait for the repository, and the toast and the closing of dialog and page happen only
 * after an accepted reply.
 */
#include "app/modules/space/delete/controllers/delete_confirmation_dialog_controller.h"

#include <QPointer>

#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/repository/space_repository.h"
#include "app/routes/app_routes.h"
#include "app/utils/common_toast.h"
#include "app/utils/dialog_requests.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

QCoro::Task<> DeleteConfirmationDialogController::onSubmit() {
  if (inFlight_) co_return;
  inFlight_ = true;
  DeleteSpaceRequest request{spaceId()};
  // The controller may be destroyed while the request is out, so members are touched after the
  // await only through this guard.
  QPointer<DeleteConfirmationDialogController> self(this);
  std::optional<CreateSpaceResponse> reply;
  try {
    reply = co_await repository_->deleteSpaceDetails(std::move(request));
  } catch (...) {
    // Left set, it would make a later retry return at once.
    if (self) inFlight_ = false;
    throw;
  }
  if (!self) co_return;
  inFlight_ = false;
  if (!succeeded(reply)) co_return;
  MyToast::myShowToast(reply->message.value_or(QStringLiteral("Space has been deleted successfully!")), 1);
  DialogRequests::closeTop();
  // Only the space's page goes: the page below it (the shell) stays, however the reply came.
  auto* root = reactive::Navigator::root();
  if (root && root->currentRoute() == AppRoutes::spaceDetail) root->back();
  if (auto* spaces = reactive::Deps::tryFind<SpaceController>()) {
    reactive::spawn(spaces->fetchSpaces(), "SpaceController.fetchSpaces");
  }
}
