/*
 * Loads, trims and uploads into a single drive folder. The route's arguments fix the folder and
 * the endpoint before the first fetch, and later refetches reuse both. Fetches share a request
 * counter, so a late answer changes neither the listing nor the flags.
 */
#include "app/modules/zur_uzire/controllers/folder_controller.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>

#include "app/data/local/user_provider.h"
#include "app/modules/zur_uzire/controllers/drive_upload_batch.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

void FolderController::onInit() {
  reactive::Controller::onInit();
  // Must come before the fetch: a QCoro task runs at once up to its first suspension, and
  // getFetchMethod reads folder and driveType there.
  readArguments(reactive::Navigator::routeArguments());
  reactive::spawn(fetchFolderData(), "FolderController.fetchFolderData");
}

void FolderController::readArguments(const QVariant& arguments) {
  const QVariantMap map = arguments.toMap();
  const QVariant f = map.value(QStringLiteral("folder"));
  // The exact type is compared, so a missing or differently typed value leaves the default in
  // place.
  if (f.metaType() == QMetaType::fromType<Folder>()) folder.set(f.value<Folder>());
  const QVariant type = map.value(QStringLiteral("driveType"));
  if (type.metaType() == QMetaType::fromType<DriveType>()) driveType = type.value<DriveType>();
}

QCoro::Task<std::optional<ZurUzireModel>> FolderController::getFetchMethod() {
  const std::optional<QString> id = folder().id;
  switch (driveType) {
    case DriveType::sharedWithMe:
      co_return co_await ZURUzireProvider::fetchShareDriveData(id);
    case DriveType::trash:
      co_return co_await ZURUzireProvider::fetchTrashDriveData(id);
    case DriveType::home:
    case DriveType::myDrive:
      break;
  }
  co_return co_await ZURUzireProvider::fetchDriveData(id);
}

QCoro::Task<> FolderController::fetchFolderData(bool forceLoad, bool showLoader) {
  if (isLoading()) co_return;
  if (!forceLoad && folderData().isNotEmpty()) co_return;
  isLoading.set(showLoader);
  // Silent refetches do not keep others out: of fetches that overlap, the one started last sets
  // the listing (and ends the loading state).
  const LatestRequest::Ticket ticket = fetches_.start();
  // Starts as true so that an exception, which skips the assignment below, still counts as a
  // failure.
  bool failed = true;
  try {
    std::optional<ZurUzireModel> listing = co_await getFetchMethod();
    if (!ticket.current()) co_return;
    failed = !listing;
    if (listing) folderData.set(std::move(*listing));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while fetching drive data:" << e.what();
  }
  // Checked again because an exception bypasses the check above. If silent fetch A is followed by
  // B with the loader, A ending first must leave isLoading true for B.
  if (!ticket.current()) co_return;
  hasFailed.set(failed);
  isLoading.set(false);
}

void FolderController::deleteFileLocally(const QString& id) {
  folderData.mutate([&](ZurUzireModel& m) {
    // An absent list stays absent, and entries without an id are kept.
    if (m.files) m.files->removeIf([&](const FileElement& f) { return f.id && *f.id == id; });
  });
}

void FolderController::deleteFolderLocally(const QString& id) {
  folderData.mutate([&](ZurUzireModel& m) {
    if (m.folders) m.folders->removeIf([&](const Folder& f) { return f.id && *f.id == id; });
  });
}

QCoro::Task<> FolderController::uploadFile() {
  std::optional<QString> target = folder().id;
  if (!target) {
    const auto& user = UserProvider::user();
    // A folder without an id uploads to the user's root: user id 42 gives "root_user_42".
    target = QStringLiteral("root_user_") + (user && user->userId ? *user->userId : QString());
  }
  // The upload can outlast the page; the pointer turns null when the controller is destroyed, and
  // the refetch then becomes an empty task.
  QPointer<FolderController> self(this);
  std::function<QCoro::Task<>()> refetch = [self]() -> QCoro::Task<> {
    return self ? self->fetchFolderData(/*forceLoad=*/true, /*showLoader=*/false) : drive_upload::nothing();
  };
  co_await drive_upload::pickAndUpload(std::move(target), std::move(refetch));
}
