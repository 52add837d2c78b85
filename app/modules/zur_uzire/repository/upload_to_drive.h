// Sends one local file into a folder of the user's drive: a file of up to 5 MiB in one multipart
// request, a larger one in the chunks the server sizes (initiate, every chunk in order, complete).
// Only one chunk is held in memory at a time, read from disk off the UI thread; nothing is kept
// between uploads. Success and failure are told as toasts, the same for both ways.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/modules/zur_uzire/models/zur_uzire_model.h"

class QFile;

// A file that could not be opened, positioned or read while it was being sent in chunks.
class UploadIoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the caller follows of one upload while it runs, and how it stops it. (A class with a
// constructor, not an aggregate: it stands as a defaulted parameter in co_await statements.)
struct UploadControl {
  UploadControl() {}
  // Bytes of the file sent so far (counted by whole chunks) and its length.
  std::function<void(qint64 sent, qint64 total)> onProgress;
  // Set by the caller to stop: a chunked upload sends no further chunk and no completion.
  std::shared_ptr<bool> cancelled;
  bool isCancelled() const { return cancelled && *cancelled; }
};

class UploadToDrive {
 public:
  // Files above this go in chunks; a file of exactly this many bytes goes in one request.
  static constexpr qint64 kSmallFileLimit = 5 * 1024 * 1024;

  static UploadToDrive& instance();

  // Uploads the file at `path` into `folderId` (none: the user's root folder). Throws when the
  // file can no longer be found, and passes on an error other than a transport, file or format
  // failure of a chunked upload (the caller then stops its batch); otherwise it has told or
  // logged the outcome itself.
  // A cancelled chunked upload ends quietly (logged); the caller tells the user.
  QCoro::Task<> uploadFile(QString path, std::optional<QString> folderId = std::nullopt, UploadControl control = {});

  // The steps, for the tests. `userId` is the one the whole upload carries.
  QCoro::Task<> _uploadSmallFile(QString path, std::optional<QString> folderId, QString userId);
  QCoro::Task<bool> _uploadLargeFile(QString path, qint64 length, std::optional<QString> folderId, QString userId,
                                     UploadControl control = {});
  QCoro::Task<std::optional<UploadInitiationDetails>> _initiateUpload(QString fileName, qint64 fileSize,
                                                                      std::optional<QString> folderId, QString userId);
  QCoro::Task<bool> _uploadChunk(QString uploadId, qint64 chunkIndex, QByteArray chunk, QString folderId,
                                 QString userId);
  // True only when the server says the file is whole ("success" true); `refusal` gets its
  // "message" otherwise.
  QCoro::Task<bool> _completeUpload(QString uploadId, QString folderId, QString userId, QString* refusal = nullptr);

 private:
  UploadToDrive() = default;
  QCoro::Task<bool> sendChunks(QFile& file, qint64 length, std::optional<QString> folderId, QString userId,
                               UploadControl control);
};
