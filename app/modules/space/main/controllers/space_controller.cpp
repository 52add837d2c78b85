/*
 * Keeps the space list in step with the backend and creates new spaces. Fetches publish through
 * two reactive values, the failure flag and the list, which the page listens to; a ticket per
 * fetch decides whether its reply still counts. Creation does not edit the list itself but starts
 * a fresh fetch after success.
 */
#include "app/modules/space/main/controllers/space_controller.h"

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/modules/space/repository/space_repository.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/dialog_requests.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

namespace {
// A missing user and an unset field both read as an empty string.
QString userField(std::optional<QString> UserEntity::*field) {
  const auto& user = UserProvider::user();
  return user ? (*user.*field).value_or(QString()) : QString();
}
}  // namespace

void SpaceController::onInit() {
  if (!userField(&UserEntity::userId).isEmpty()) reactive::spawn(fetchSpaces(), "SpaceController.fetchSpaces");
}

QCoro::Task<> SpaceController::fetchSpaces() {
  // The request is built before the co_await: g++ 12 destroys temporaries of a braced list inside
  // a co_await expression twice.
  GetSpacesRequest request{userField(&UserEntity::uid), userField(&UserEntity::userId)};
  const LatestRequest::Ticket ticket = fetches_.start();
  std::optional<GetSpacesResponse> reply;
  try {
    reply = co_await repository_->getSpaces(std::move(request));
  } catch (...) {
    // A thrown error becomes an absent reply, so it takes the same path as a refused one.
    reply.reset();
  }
  // The list's owner went while the request was out, or a later fetch is out: its list is the newer one.
  if (!ticket.current()) co_return;
  // Set before the list, so a listener woken by the new list already reads the matching flag.
  loadFailed.set(!succeeded(reply));
  spacesResponse.set(succeeded(reply) ? *reply : GetSpacesResponse{});
}

QString SpaceController::newSpaceKey(const QString& title, const QDateTime& now) {
  return title + u'-' + QString::number(now.toMSecsSinceEpoch());
}

QCoro::Task<> SpaceController::createSpace(QString title, QString description, QString instructions) {
  BusyOverlay::show();
  CreateSpaceRequest request{userField(&UserEntity::uid), title,       userField(&UserEntity::userId),
                             newSpaceKey(title),          description, instructions};
  std::optional<CreateSpaceResponse> reply;
  try {
    reply = co_await repository_->createSpace(std::move(request));
  } catch (const std::exception& e) {
    BusyOverlay::dismiss();
    logE(QStringLiteral("Creating a space failed: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Couldn't create the space. Please try again."), 2);
    co_return;
  }
  BusyOverlay::dismiss();
  if (!succeeded(reply)) {
    // No reply and a refusal without text both end up empty here, which selects the fixed wording.
    const QString message = reply ? reply->message.value_or(QString()) : QString();
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Couldn't create the space. Please try again.") : message,
                         2);
    co_return;
  }
  DialogRequests::closeTop();
  MyToast::myShowToast(reply->message.value_or(QString()), 1);
  // Found through the container, not `this`: after the await no member is read, so the controller
  // may be gone by now.
  if (auto* spaces = reactive::Deps::tryFind<SpaceController>()) {
    reactive::spawn(spaces->fetchSpaces(), "SpaceController.fetchSpaces");
  }
}
