// The drive page's state: the selected tab, one cached listing each for the user's root folder,
// the items shared with the user and the trash, a loading flag for each, the storage use, and the
// operations that fetch, refetch, trim and upload. The explore page opens the drive on a chosen
// tab through setInitialPage.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/zur_uzire/models/zur_uzire_model.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

// The tab bar's position: which of `length` tabs is current.
struct DriveTabController {
  int length = 4;
  reactive::Rx<int> index{0};
};

class ZurUzireController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  std::unique_ptr<DriveTabController> tabController;  // made in onInit
  // The selected tab: the position of a DriveType (0 Home, 1 My Drive, 2 Shared with me, 3 Trash).
  reactive::Rx<int> selectedTab{0};
  // Home and My Drive show myDriveData. Both lists stay absent until a listing arrives.
  reactive::Rx<ZurUzireModel> myDriveData;
  reactive::Rx<ZurUzireModel> sharedData;
  reactive::Rx<ZurUzireModel> trashData;
  reactive::Rx<bool> isMyDriveLoading{false};
  reactive::Rx<bool> isSharedLoading{false};
  reactive::Rx<bool> isTrashLoading{false};
  // The last fetch of that listing brought nothing (an error reply, no backend): the page shows
  // the failure where it has no listing to keep.
  reactive::Rx<bool> myDriveFailed{false};
  reactive::Rx<bool> sharedFailed{false};
  reactive::Rx<bool> trashFailed{false};
  reactive::Rx<UsedStorage> usedStorage;

  // Starts the storage use and the root listing.
  void onInit() override;

  // The top level of the drive, the shared items or the trash. Returns at once while that listing
  // is fetched with the loader, and when it holds items and `forceLoad` is false; a fetch that
  // brings nothing keeps the old listing. Silent fetches (the refetches after a change) may
  // overlap: the one started last decides, and an earlier one answered late (a listing from
  // before a change) is dropped.
  QCoro::Task<> fetchDriveData(bool forceLoad = false, bool showLoader = true);
  QCoro::Task<> fetchShareDriveData(bool forceLoad = false, bool showLoader = true);
  QCoro::Task<> fetchTrashDriveData(bool forceLoad = false, bool showLoader = true);
  QCoro::Task<> fetchUsedStorage();

  // The silent refetch after a change: nothing without a reply; otherwise the listing of tab
  // `forcedIndex` (none: the selected tab), forced and without the loader.
  QCoro::Task<> fetchDataWithoutLoader(std::optional<QJsonObject> reply, std::optional<int> forcedIndex = std::nullopt);

  // Removes every file (folder) of that id from the selected tab's listing.
  void deleteFileLocally(const QString& id);
  void deleteFolderLocally(const QString& id);

  // Selects the tab of `type` and refetches its listing silently; the tab bar itself is not moved.
  QCoro::Task<> setInitialPage(DriveType type);

  // Picks files and uploads them one after another into the user's root folder under the loader,
  // then refetches the root listing.
  QCoro::Task<> uploadFile();

 private:
  enum class Listing { drive, shared, trash };
  QCoro::Task<> fetchListing(Listing which, bool forceLoad, bool showLoader);
  reactive::Rx<ZurUzireModel>& dataOf(Listing which);
  reactive::Rx<bool>& loadingOf(Listing which);
  reactive::Rx<bool>& failedOf(Listing which);
  LatestRequest& fetchesOf(Listing which);
  // The listing a tab shows; nothing for a number that is no tab.
  std::optional<Listing> listingOfTab(int tab) const;

  LatestRequest driveFetches_, sharedFetches_, trashFetches_;
};
