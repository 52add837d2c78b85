/*
 * Runs the drive page's listings and the upload batch that folder pages use as well. Each listing
 * has its own data, loading flag, failure flag and request counter, picked by one enum value, so a
 * single fetch routine serves them all. The batch lives in one static state object rather than in
 * a controller, so it goes on when a page closes; controllers only hand it a refetch to run at the
 * end.
 */
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"

#include <QDebug>
#include <QPointer>

#include "app/modules/zur_uzire/controllers/drive_upload_batch.h"
#include "app/modules/zur_uzire/repository/upload_to_drive.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "app/utils/common_toast.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/reactive/spawn.h"

namespace drive_upload {

QCoro::Task<> nothing() { co_return; }

// Built on the first call and kept until the program ends, so the progress callback can reach it
// without capturing anything.
UploadState& state() {
  static UploadState upload;
  return upload;
}

// Only raises flags; the batch notices by itself, between files through its loop and during a file
// through the control object that shares the pointer. Does nothing when no batch runs.
void UploadState::cancel() {
  if (!active() || !cancelled) return;
  *cancelled = true;
  cancelling.set(true);
}

QCoro::Task<> pickAndUpload(std::optional<QString> folderId, std::function<QCoro::Task<>()> afterLast) {
  UploadState& upload = state();
  if (upload.active()) {
    MyToast::myShowToast(QStringLiteral("An upload is already running"), 4);
    co_return;
  }
  const QStringList picked = co_await plugins::FilePicker::instance().pickFiles(QStringLiteral("Upload File"), {});
  // Checked a second time because active is set only after picking: two pickers can be open at
  // once, and the first to return files wins.
  if (picked.isEmpty() || upload.active()) co_return;
  const QString count = QString::number(picked.size());
  // Each batch gets a fresh flag, so an earlier cancel cannot stop it.
  const auto cancelled = std::make_shared<bool>(false);
  upload.cancelled = cancelled;
  upload.cancelling.set(false);
  upload.percent.set(0);
  upload.message.set(QStringLiteral("Uploading 1 of ") + count);
  // Set last, so whoever reacts to it already finds this batch's message and percentage.
  upload.active.set(true);
  UploadControl control;
  control.cancelled = cancelled;
  control.onProgress = [](qint64 sent, qint64 total) {
    // Multiplying first keeps the integer division useful: 512 of 2048 bytes gives 51200 / 2048 =
    // 25, where dividing first would give 0. A total of zero counts as complete.
    state().percent.set(total > 0 ? int(sent * 100 / total) : 100);
  };
  try {
    // The flag is read before each file: with three files and a cancel during the second, the
    // third is never started.
    for (int i = 0; i < picked.size() && !*cancelled; ++i) {
      upload.percent.set(0);
      upload.message.set(QStringLiteral("Uploading ") + QString::number(i + 1) + QStringLiteral(" of ") + count);
      co_await UploadToDrive::instance().uploadFile(picked.at(i), folderId, control);
    }
    if (*cancelled) MyToast::myShowToast(QStringLiteral("Upload cancelled"), 4);
    // Runs after a cancel as well, since files sent before it may already be in the folder.
    if (afterLast) co_await afterLast();
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while uploading file:" << e.what();
  }
  // Reached after success, cancel and a caught exception alike. If active stayed true, every later
  // upload would be turned away at the top.
  upload.active.set(false);
  upload.cancelling.set(false);
  upload.cancelled.reset();
}

}  // namespace drive_upload

// Neither fetch waits for the other. The shared and trash listings are not loaded here.
void ZurUzireController::onInit() {
  reactive::Controller::onInit();
  reactive::spawn(fetchUsedStorage(), "ZurUzireController.fetchUsedStorage");
  tabController = std::make_unique<DriveTabController>();
  reactive::spawn(fetchDriveData(), "ZurUzireController.fetchDriveData");
}

// This and the three selectors below must map each listing to its own members; a mismatch would
// put one listing's result or flags on another.
reactive::Rx<ZurUzireModel>& ZurUzireController::dataOf(Listing which) {
  switch (which) {
    case Listing::shared:
      return sharedData;
    case Listing::trash:
      return trashData;
    case Listing::drive:
      break;
  }
  return myDriveData;
}

reactive::Rx<bool>& ZurUzireController::loadingOf(Listing which) {
  switch (which) {
    case Listing::shared:
      return isSharedLoading;
    case Listing::trash:
      return isTrashLoading;
    case Listing::drive:
      break;
  }
  return isMyDriveLoading;
}

reactive::Rx<bool>& ZurUzireController::failedOf(Listing which) {
  switch (which) {
    case Listing::shared:
      return sharedFailed;
    case Listing::trash:
      return trashFailed;
    case Listing::drive:
      break;
  }
  return myDriveFailed;
}

// Counters are separate so that a trash refetch does not outdate a shared fetch still under way.
LatestRequest& ZurUzireController::fetchesOf(Listing which) {
  switch (which) {
    case Listing::shared:
      return sharedFetches_;
    case Listing::trash:
      return trashFetches_;
    case Listing::drive:
      break;
  }
  return driveFetches_;
}

// Tabs 0 and 1 share one listing, so a change made on either shows on both. Callers do nothing for
// a number outside 0 to 3.
std::optional<ZurUzireController::Listing> ZurUzireController::listingOfTab(int tab) const {
  switch (tab) {
    case 0:
    case 1:
      return Listing::drive;
    case 2:
      return Listing::shared;
    case 3:
      return Listing::trash;
    default:
      return std::nullopt;
  }
}

// The references taken here point at members and are used again after the wait. Only a fetch with
// the loader sets the flag that turns others away; silent ones pass this gate and are sorted out
// by their tickets.
QCoro::Task<> ZurUzireController::fetchListing(Listing which, bool forceLoad, bool showLoader) {
  reactive::Rx<bool>& loading = loadingOf(which);
  reactive::Rx<ZurUzireModel>& data = dataOf(which);
  if (loading()) co_return;
  if (!forceLoad && data().isNotEmpty()) co_return;
  loading.set(showLoader);
  // Silent refetches do not keep others out: of fetches that overlap, the one started last sets
  // the listing (and ends the loading state).
  const LatestRequest::Ticket ticket = fetchesOf(which).start();
  // Cleared only by a current answer that holds a listing, so an exception is recorded as a
  // failure while the old data stays.
  bool failed = true;
  try {
    std::optional<ZurUzireModel> listing;
    switch (which) {
      case Listing::drive:
        listing = co_await ZURUzireProvider::fetchDriveData();
        break;
      case Listing::shared:
        listing = co_await ZURUzireProvider::fetchShareDriveData();
        break;
      case Listing::trash:
        listing = co_await ZURUzireProvider::fetchTrashDriveData();
        break;
    }
    if (!ticket.current()) co_return;
    failed = !listing;
    if (listing) data.set(std::move(*listing));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while fetching drive data:" << e.what();
  }
  // An outdated fetch leaves both flags to the newer one, including when it ended in an exception.
  if (!ticket.current()) co_return;
  failedOf(which).set(failed);
  loading.set(false);
}

QCoro::Task<> ZurUzireController::fetchDriveData(bool forceLoad, bool showLoader) {
  return fetchListing(Listing::drive, forceLoad, showLoader);
}
QCoro::Task<> ZurUzireController::fetchShareDriveData(bool forceLoad, bool showLoader) {
  return fetchListing(Listing::shared, forceLoad, showLoader);
}
QCoro::Task<> ZurUzireController::fetchTrashDriveData(bool forceLoad, bool showLoader) {
  return fetchListing(Listing::trash, forceLoad, showLoader);
}

QCoro::Task<> ZurUzireController::fetchUsedStorage() {
  // Guards the write after the wait, when the controller may be gone. A failure keeps the previous
  // figures.
  QPointer<ZurUzireController> self(this);
  try {
    std::optional<UsedStorage> storage = co_await ZURUzireProvider::fetchUsedStorage();
    if (self && storage) usedStorage.set(*storage);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while fetching used storage:" << e.what();
  }
}

QCoro::Task<> ZurUzireController::fetchDataWithoutLoader(std::optional<QJsonObject> reply,
                                                         std::optional<int> forcedIndex) {
  // Only the presence of a reply counts; its content is not read.
  if (!reply) co_return;
  // With tab 3 selected and a forced index of 1, the drive listing is refetched and the trash left
  // alone.
  const std::optional<Listing> which = listingOfTab(forcedIndex.value_or(selectedTab()));
  if (!which) co_return;
  co_await fetchListing(*which, /*forceLoad=*/true, /*showLoader=*/false);
}

namespace {
// Serves files and folders alike. Items without an id never match.
template <typename Item>
void removeById(std::optional<QList<Item>>& list, const QString& id) {
  if (!list) return;
  list->removeIf([&](const Item& item) { return item.id && *item.id == id; });
}
}  // namespace

// Only the listing behind the selected tab is trimmed: on tab 2 the shared listing loses the file,
// while the other cached listings keep theirs until refetched.
void ZurUzireController::deleteFileLocally(const QString& id) {
  const std::optional<Listing> which = listingOfTab(selectedTab());
  if (!which) return;
  dataOf(*which).mutate([&](ZurUzireModel& m) { removeById(m.files, id); });
}

void ZurUzireController::deleteFolderLocally(const QString& id) {
  const std::optional<Listing> which = listingOfTab(selectedTab());
  if (!which) return;
  dataOf(*which).mutate([&](ZurUzireModel& m) { removeById(m.folders, id); });
}

QCoro::Task<> ZurUzireController::setInitialPage(DriveType type) {
  // Set before the refetch, which reads it to choose the listing. The cast relies on DriveType's
  // order matching the tab positions.
  selectedTab.set(int(type));
  // An empty object still counts as a reply and so passes the check for one.
  std::optional<QJsonObject> anyReply = QJsonObject();
  co_await fetchDataWithoutLoader(std::move(anyReply));
}

QCoro::Task<> ZurUzireController::uploadFile() {
  QPointer<ZurUzireController> self(this);
  std::function<QCoro::Task<>()> refetch = [self]() -> QCoro::Task<> {
    // Refetches the root listing whichever tab is selected, because that is where the files went.
    return self ? self->fetchDriveData(/*forceLoad=*/true, /*showLoader=*/false) : drive_upload::nothing();
  };
  co_await drive_upload::pickAndUpload(std::nullopt, std::move(refetch));
}
