// The image library's state: the user's generated images, the page's status (loading, success,
// empty, error) and the image the viewer shows; deleting (after a confirmation) and downloading.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

#include "app/modules/library/models/library_models.h"
#include "app/modules/library/repository/library_repository.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class QWidget;

enum class LibraryStatus { loading, success, empty, error };

class LibraryController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit LibraryController(std::unique_ptr<LibraryRepository> repository = nullptr);

  // The state value, set together with the status.
  std::optional<QList<library::ImageModel>> state;
  reactive::Rx<LibraryStatus> status{LibraryStatus::loading};
  reactive::RxList<library::ImageModel> images;
  reactive::Rx<int> currentIndex{0};
  std::unique_ptr<LibraryRepository> libraryRepository;

  // First display: a signed-in user's images are fetched; a guest keeps the loading status.
  void onReady() override;
  QCoro::Task<> fetchLibraryImages();
  // Asks "Are you sure you want to delete this image?", then deletes the image at `index`.
  QCoro::Task<> showDeleteConfirmation(int index, QPointer<QObject> context = nullptr);
  QCoro::Task<> onDeleteImageTap(int index);
  QCoro::Task<> downloadImage(int index);
  void onIndexChanged(int index);

  // The file name a download is saved under before its extension: "varnel_" and the local time.
  static QString downloadFileName();

 private:
  void setState(std::optional<QList<library::ImageModel>> value, LibraryStatus s);
  bool fetchStarted_ = false;
  // Only the fetch started last sets the list: an earlier one answered late would bring back the
  // older list.
  LatestRequest fetches_;
};
