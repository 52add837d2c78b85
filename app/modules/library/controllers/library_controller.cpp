/*
 * Loads the user's images and deletes or downloads one of them by its index in the current list. A
 * fetch ends in setState with success, empty or error, unless a later fetch has started, in which
 * case its result is dropped. A confirmed deletion does not edit the list itself but starts a new
 * fetch when the backend reports success.
 */
#include "app/modules/library/controllers/library_controller.h"

#include <QDateTime>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/dialog_requests.h"
#include "platform/reactive/spawn.h"

// Without a repository the controller makes the one that calls the backend; a caller may pass
// another.
LibraryController::LibraryController(std::unique_ptr<LibraryRepository> repository)
    : libraryRepository(repository ? std::move(repository) : std::make_unique<LibraryRepositoryImpl>()) {}

// The state is a plain field that notifies nobody, so it is assigned first: whoever reacts to the
// status already finds the matching value.
void LibraryController::setState(std::optional<QList<library::ImageModel>> value, LibraryStatus s) {
  state = std::move(value);
  status.set(s);
  status.refresh();
}

void LibraryController::onReady() {
  setState(QList<library::ImageModel>{}, LibraryStatus::loading);
  if (UserProvider::loggedInRx()()) reactive::spawn(fetchLibraryImages(), "LibraryController.fetchLibraryImages");
}

// Does not set the loading status itself, so a fetch after a deletion leaves the page as it is
// until the reply comes.
QCoro::Task<> LibraryController::fetchLibraryImages() {
  const LatestRequest::Ticket ticket = fetches_.start();
  try {
    const auto& user = UserProvider::user();
    const QString userId = user && user->userId ? *user->userId : QString();
    const std::optional<LibraryListResponse> reply = co_await libraryRepository->getLibraryImages(userId);
    // A later fetch may have started during the wait; this reply must then leave the list, the
    // index and the status alone.
    if (!ticket.current()) co_return;
    // The list is replaced before the index is checked against it: index 4 with four images left
    // becomes 3, and an empty list gives 0.
    images.set(reply ? reply->images : QList<library::ImageModel>{});
    // The viewer's image stays one of the list when the list gets shorter.
    if (currentIndex() >= images().size()) currentIndex.set(std::max(0, int(images().size()) - 1));
    if (!reply) {
      // No reply at all is a failure, not an empty library.
      logE(QStringLiteral("Error fetching library images: no reply"));
      setState(QList<library::ImageModel>{}, LibraryStatus::error);
    } else if (reply->images.isEmpty()) {
      setState(QList<library::ImageModel>{}, LibraryStatus::empty);
    } else {
      setState(reply->images, LibraryStatus::success);
    }
  } catch (const std::exception& e) {
    // A late failure is dropped like a late reply. Otherwise images keeps its earlier entries
    // here, and only the state is emptied.
    if (!ticket.current()) co_return;
    logE(QStringLiteral("Error fetching library images: ") + QString::fromUtf8(e.what()) + QStringLiteral(" "));
    setState(QList<library::ImageModel>{}, LibraryStatus::error);
  }
}

QCoro::Task<> LibraryController::showDeleteConfirmation(int index, QPointer<QObject> context) {
  const bool confirmed = co_await DialogRequests::confirm(QStringLiteral("Delete Confirmation"),
                                                          QStringLiteral("Are you sure you want to delete this image?"),
                                                          QStringLiteral("Confirm"), context);
  if (!confirmed) co_return;
  // The deletion is started, not awaited, so this task ends before it does.
  reactive::spawn(onDeleteImageTap(index), "LibraryController.onDeleteImageTap");
}

QCoro::Task<> LibraryController::onDeleteImageTap(int index) {
  // Becomes null if the controller is destroyed during the request, so it is tested before the new
  // fetch uses the controller.
  QPointer<LibraryController> self(this);
  BusyOverlay::show();
  try {
    // Throwing sends a bad index through the catch below, which shows the message and still
    // reaches the dismissal of the overlay.
    if (index < 0 || index >= images().size()) throw std::out_of_range("no image at this place");
    const library::ImageModel image = images().at(index);
    const auto reply =
        co_await libraryRepository->deleteImage(image.id.value_or(QString()), image.userId.value_or(QString()));
    if (self && reply && reply->status == QStringLiteral("success")) {
      MyToast::myShowToast(QStringLiteral("Image has been deleted successfully!"), 1);
      reactive::spawn(fetchLibraryImages(), "LibraryController.fetchLibraryImages");
    }
  } catch (const std::exception& e) {
    MyToast::myShowToast(QString::fromUtf8(e.what()), 2);
  }
  BusyOverlay::dismiss();
}

QString LibraryController::downloadFileName() {
  return QStringLiteral("varnel_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// An index outside the list ends quietly before the overlay is shown. The dismissal counts on the
// repository reporting its failures itself instead of throwing.
QCoro::Task<> LibraryController::downloadImage(int index) {
  if (index < 0 || index >= images().size()) co_return;
  const QString url = images().at(index).s3Url.value_or(QString());
  BusyOverlay::show();
  co_await libraryRepository->downloadImage(url, downloadFileName());
  BusyOverlay::dismiss();
}

void LibraryController::onIndexChanged(int index) { currentIndex.set(index); }
