// The upload of the drive's "Upload File" entry: the user picks any number of files, which are sent
// one after another under the blocking loader ("Uploading 2 of 3").
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace drive_upload {
// Picks the files and uploads them into `folderId` (none: the user's root), then awaits `afterLast`
// (the refetch) while the loader still shows. Nothing happens when nothing was picked; an error
// stops the batch (the rest is not sent, `afterLast` does not run; written to the debug output as
// "Error while uploading file"). The loader is gone when it returns.
QCoro::Task<> pickAndUpload(std::optional<QString> folderId, std::function<QCoro::Task<>()> afterLast);
// A task that has nothing to do.
QCoro::Task<> nothing();
}  // namespace drive_upload
