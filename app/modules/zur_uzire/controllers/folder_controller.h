// One open drive folder's state: the folder, the view it was opened from (which selects the
// endpoint), its listing and loading flag. One exists for every open folder page, registered
// under that page's tag.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/zur_uzire/models/zur_uzire_model.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class FolderController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  DriveType driveType = DriveType::myDrive;
  reactive::Rx<Folder> folder;
  reactive::Rx<ZurUzireModel> folderData;
  reactive::Rx<bool> isLoading{false};
  // The last fetch brought nothing (an error reply, no backend).
  reactive::Rx<bool> hasFailed{false};

  // Reads the route's arguments ("folder", "driveType"), then starts the listing.
  void onInit() override;
  // Takes "folder" when it is a Folder and "driveType" when it is a DriveType.
  void readArguments(const QVariant& arguments);

  // The folder's listing, with the rules of ZurUzireController::fetchDriveData.
  QCoro::Task<> fetchFolderData(bool forceLoad = false, bool showLoader = true);
  // The call that lists the folder for the driveType.
  QCoro::Task<std::optional<ZurUzireModel>> getFetchMethod();

  void deleteFileLocally(const QString& id);
  void deleteFolderLocally(const QString& id);

  // Picks files and uploads them one after another into this folder under the loader, then
  // refetches the listing.
  QCoro::Task<> uploadFile();

 private:
  LatestRequest fetches_;
};
