// The upload of the drive's "Upload File" entry: the user picks any number of files, which are sent
// one after another ("Uploading 2 of 3") in the background: the window stays usable, the pages
// show the progress and offer Cancel.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/reactive/rx.h"

namespace drive_upload {

// The batch on its way; one at a time in the whole client.
class UploadState {
 public:
  reactive::Rx<bool> active{false};
  reactive::Rx<QString> message;  // "Uploading 2 of 3"
  reactive::Rx<int> percent{0};   // of the file being sent
  reactive::Rx<bool> cancelling{false};
  // Stops the batch: a chunked upload sends no further chunk, the files after it are not sent.
  void cancel();
  std::shared_ptr<bool> cancelled;
};
UploadState& state();

// Picks the files and uploads them into `folderId` (none: the user's root), then awaits `afterLast`
// (the refetch) while the progress still shows. Nothing happens when nothing was picked, nor while
// another batch runs (an information toast says so); a cancel stops the batch, says
// "Upload cancelled" and still refetches; an error stops the batch (the rest is not sent,
// `afterLast` does not run; written to the debug output as "Error while uploading file").
QCoro::Task<> pickAndUpload(std::optional<QString> folderId, std::function<QCoro::Task<>()> afterLast);
// A task that has nothing to do.
QCoro::Task<> nothing();
}  // namespace drive_upload
