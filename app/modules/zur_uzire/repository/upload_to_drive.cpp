/*
 * Sends a local file to the drive and tells the user how it went. `uploadFile` measures the file
 * and picks the way: one multipart request, or a chunked upload in which `sendChunks` initiates,
 * posts the chunks one after another and completes. The user id is read once at the start and
 * handed down, so every request of an upload carries the same one. Disk reads run on the global
 * thread pool and come back through a future. `_uploadLargeFile` wraps the chunked steps and
 * decides which errors end as a false result and which go on to the caller.
 */
#include "app/modules/zur_uzire/repository/upload_to_drive.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_read.h"
#include "app/utils/common_toast.h"

namespace {

// Kinds of toast, passed as the second argument of myShowToast.
constexpr int kSuccess = 1, kError = 2;

// Gives an empty string when there is no user or the user has no id. Requests are still sent in
// that case, with an empty "user_id".
QString currentUserId() {
  const auto& user = UserProvider::user();
  return user && user->userId ? *user->userId : QString();
}

// The folder as every request but the initiation names it: the root is "root_user_" + user id.
QString folderField(const std::optional<QString>& folderId, const QString& userId) {
  // Only an unset folder means the root: for user "42" that gives "root_user_42". A folder id that
  // is set but empty is sent as it is.
  return folderId ? *folderId : QStringLiteral("root_user_") + userId;
}

// Only a JSON `true` counts. The number 1, the text "true", a missing key and a reply that is not
// an object all give false, since `toObject()` yields an empty object for the last.
bool succeeded(const QJsonValue& reply) {
  const QJsonValue v = reply.toObject().value(QLatin1String("success"));
  return v.isBool() && v.toBool();
}

QString messageOr(const QJsonValue& reply, const QString& fallback) {
  const QJsonValue v = reply.toObject().value(QLatin1String("message"));
  return v.isString() && !v.toString().isEmpty() ? v.toString() : fallback;
}

// A progress figure as a floating-point number with at least one decimal ("50.0", "33.333...").
QString percent(double value) {
  // The shortest form of a whole number has no decimal point: chunk 1 of 4 gives 25, so "25"
  // becomes "25.0". Text with an exponent is left alone, because ".0" after it would not be a
  // number.
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

// A JSON object with its keys in the order given (QJsonObject would sort them).
QString orderedJson(const QList<QPair<QString, QJsonValue>>& entries) {
  // QJsonDocument takes only an array or an object at its root, so a single value is wrapped in an
  // array and the brackets are cut off again: `["a"]` becomes `"a"`. Qt thus does the quoting and
  // escaping for keys and values alike.
  auto one = [](const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
  };
  QStringList members;
  for (const auto& [key, value] : entries) members << one(key) + u':' + one(value);
  return u'{' + members.join(u',') + u'}';
}

// One chunk of the file at `path`, read on the thread pool so that the UI thread never waits for
// the disk; an empty result with `error` set when it could not be read whole.
struct ChunkRead {
  ChunkRead() {}  // not an aggregate: it is the result of a co_await
  QByteArray bytes;
  QString error;
};
QFuture<ChunkRead> readChunk(QString path, qint64 offset, qint64 size) {
  // QPromise can be moved but not copied. Sharing it through a pointer keeps the lambda copyable
  // and the promise alive until the pool task has ended, after this function has returned.
  auto promise = std::make_shared<QPromise<ChunkRead>>();
  QFuture<ChunkRead> future = promise->future();
  promise->start();
  // The task captures copies and opens its own QFile, so it shares no file object or position with
  // the coroutine that waits for it.
  QThreadPool::globalInstance()->start([promise, path, offset, size] {
    ChunkRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
      read.error = file.errorString();
    } else {
      read.bytes = file.read(size);
      // A short read is an error, for instance when the file shrank after its length was taken.
      // Sending it would leave a hole in the uploaded file. A requested size of 0 passes with no
      // bytes.
      if (read.bytes.size() != size) read.error = QStringLiteral("could not read ") + path;
    }
    // Errors travel inside the result, so the awaiting code has to look at `error` before it uses
    // `bytes`.
    promise->addResult(std::move(read));
    promise->finish();
  });
  return future;
}

// What ends a chunked upload with false rather than reaching the caller: the transport, the file,
// or a reply body that does not decode.
bool isUploadFailure(const std::exception& e) {
  if (dynamic_cast<const HttpException*>(&e) || dynamic_cast<const UploadIoError*>(&e)) return true;
  // This test has to come before the one on the text: a JsonFormatError is passed on to the caller
  // whatever its message says.
  if (dynamic_cast<const JsonFormatError*>(&e)) return false;
  // The match is on the start of the message. `sendChunks` words its chunk size error with the
  // same prefix, so that it ends the upload here too; changing either text breaks the link.
  return dynamic_cast<const std::runtime_error*>(&e) && QByteArray(e.what()).startsWith("FormatException");
}

}  // namespace

UploadToDrive& UploadToDrive::instance() {
  static UploadToDrive upload;
  return upload;
}

// The parameters are taken by value because the coroutine can outlive the caller's own variables
// while it is suspended.
QCoro::Task<> UploadToDrive::uploadFile(QString path, std::optional<QString> folderId, UploadControl control) {
  const QString userId = currentUserId();
  const QFileInfo info(path);
  // Checked before any request or progress call. A directory is turned down as well, and this
  // error goes to the caller without a toast.
  if (!info.exists() || !info.isFile()) throw UploadIoError(("cannot read " + path).toStdString());
  const qint64 length = info.size();
  if (control.onProgress) control.onProgress(0, length);
  // A file of 5242880 bytes still goes in one request; one of 5242881 bytes goes in chunks.
  if (length > kSmallFileLimit) {
    co_await _uploadLargeFile(std::move(path), length, std::move(folderId), userId, control);
  } else {
    co_await _uploadSmallFile(std::move(path), std::move(folderId), userId);
    if (control.onProgress) control.onProgress(length, length);
  }
}

QCoro::Task<> UploadToDrive::_uploadSmallFile(QString path, std::optional<QString> folderId, QString userId) {
  // Anything derived from std::exception is caught below, so a failed request on this path ends in
  // a toast and doesn't reach the caller, whatever its type.
  bool failed = false;
  try {
    ApiClient& client = ApiClient::instance();
    HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
    ApiBody body(FormMap{{QStringLiteral("user_id"), userId},
                         {QStringLiteral("folder_id"), folderField(folderId, userId)},
                         {QStringLiteral("file"), QVariant::fromValue(FileRef{path})}});
    const QJsonValue reply =
        co_await client.post(QStringLiteral("varnelbox/upload"), std::move(body), std::move(headers));
    if (succeeded(reply))
      MyToast::myShowToast(QStringLiteral("File uploaded successfully"), kSuccess);
    else
      MyToast::myShowToast(messageOr(reply, QStringLiteral("Failed to upload file")), kError);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error while uploading file:" << e.what();
    failed = true;
  }
  if (failed) MyToast::myShowToast(QStringLiteral("Something went wrong while uploading file"), kError);
}

QCoro::Task<std::optional<UploadInitiationDetails>> UploadToDrive::_initiateUpload(QString fileName, qint64 fileSize,
                                                                                   std::optional<QString> folderId,
                                                                                   QString userId) {
  // The root folder is sent as null here, unlike the other requests. A body looks like
  // `{"fileName":"a.pdf","fileSize":6291456,"user_id":"42","folder_id":null}`.
  ApiClient& client = ApiClient::instance();
  HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
  // The keys in this order on the wire.
  ApiBody body(orderedJson({{QStringLiteral("fileName"), fileName},
                            {QStringLiteral("fileSize"), fileSize},
                            {QStringLiteral("user_id"), userId},
                            {QStringLiteral("folder_id"), folderId ? QJsonValue(*folderId) : QJsonValue()}}));
  const QJsonValue reply =
      co_await client.post(QStringLiteral("varnelbox/upload/initiate"), std::move(body), std::move(headers));
  // nullopt stands for a refusal that the user has already been told about. A transport error
  // leaves as an exception instead.
  if (!succeeded(reply)) {
    MyToast::myShowToast(messageOr(reply, QStringLiteral("Failed to initiate upload")), kError);
    co_return std::nullopt;
  }
  // All three are required once the server has agreed to the upload.
  const QJsonObject o = reply.toObject();
  // `sendChunks` dereferences all three fields without a check and relies on their being set here.
  const char* r = "UploadInitiationDetails";
  UploadInitiationDetails details;
  details.uploadId = json_read::requireString(o, r, "uploadId");
  details.chunkSize = json_read::requireInteger(o, r, "chunkSize");
  details.totalChunks = json_read::requireInteger(o, r, "totalChunks");
  co_return details;
}

QCoro::Task<bool> UploadToDrive::_uploadChunk(QString uploadId, qint64 chunkIndex, QByteArray chunk, QString folderId,
                                              QString userId) {
  ApiClient& client = ApiClient::instance();
  HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")},
                    {QStringLiteral("Accept"), QStringLiteral("*/*")}};
  // The index counts from 0 and travels as text, since the fields of this form are strings apart
  // from the chunk's bytes.
  ApiBody body(FormMap{{QStringLiteral("uploadId"), uploadId},
                       {QStringLiteral("chunkIndex"), QString::number(chunkIndex)},
                       {QStringLiteral("user_id"), userId},
                       {QStringLiteral("folder_id"), folderId},
                       {QStringLiteral("chunk"), chunk}});
  const QJsonValue reply =
      co_await client.post(QStringLiteral("varnelbox/upload/chunk"), std::move(body), std::move(headers));
  // A chunk counts as sent when the reply has a body at all; its "success" is not read. Whether
  // the file is whole is settled by `_completeUpload`.
  co_return !reply.isUndefined();
}

// `refusal` may be null. Otherwise it has to stay valid until the task has finished, as it is
// written after the request; `sendChunks` awaits the task in the scope that owns the string.
QCoro::Task<bool> UploadToDrive::_completeUpload(QString uploadId, QString folderId, QString userId, QString* refusal) {
  ApiClient& client = ApiClient::instance();
  HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                    {QStringLiteral("Accept"), QStringLiteral("*/*")}};
  ApiBody body(orderedJson({{QStringLiteral("uploadId"), uploadId},
                            {QStringLiteral("user_id"), userId},
                            {QStringLiteral("folder_id"), folderId}}));
  const QJsonValue reply =
      co_await client.post(QStringLiteral("varnelbox/upload/complete"), std::move(body), std::move(headers));
  // A body alone is no completion: a refusal ("Chunk 1 is missing") has one too.
  const bool done = succeeded(reply);
  // Without a message from the server the text is empty, and the caller then chooses its own
  // wording.
  if (!done && refusal) *refusal = messageOr(reply, QString());
  co_return done;
}

QCoro::Task<bool> UploadToDrive::_uploadLargeFile(QString path, qint64 length, std::optional<QString> folderId,
                                                  QString userId, UploadControl control) {
  QString failure;
  try {
    // Not opened yet. `sendChunks` holds it by reference, which is valid because it is awaited
    // inside this scope.
    QFile file(path);
    const bool done = co_await sendChunks(file, length, std::move(folderId), std::move(userId), control);
    co_return done;
  } catch (const std::exception& e) {
    // Errors of other kinds, such as a reply value of the wrong type, go through `uploadFile` to
    // its caller untold.
    if (!isUploadFailure(e)) throw;
    failure = QString::fromUtf8(e.what());
  }
  const QString line = QStringLiteral("An error occurred during file upload: ") + failure;
  logD(line);
  logD(QStringLiteral("(no stack trace)"));
  qDebug().noquote() << line;
  MyToast::myShowToast(QStringLiteral("Something went wrong while uploading file"), kError);
  co_return false;
}

// Steps 1 to 5 of a chunked upload; `file` is closed when it goes out of the caller's scope, on
// every ending. Every ending but a refused initiation (told by it) and a cancel (told by the
// caller) is told as a small upload tells it.
QCoro::Task<bool> UploadToDrive::sendChunks(QFile& file, qint64 length, std::optional<QString> folderId, QString userId,
                                            UploadControl control) {
  // Just the last part of the path is sent: "/home/u/a.pdf" gives "a.pdf".
  const QString name = QFileInfo(file.fileName()).fileName();
  // `folderId` is copied and not moved, because the chunk requests need it again below.
  const std::optional<UploadInitiationDetails> details = co_await _initiateUpload(name, length, folderId, userId);
  if (!details) {
    logD(QStringLiteral("Failed to initiate upload."));
    co_return false;
  }
  const QString uploadId = *details->uploadId;
  const qint64 chunkSize = *details->chunkSize;
  const qint64 totalChunks = *details->totalChunks;
  logD(QStringLiteral("Upload initiated with ID: ") + uploadId);
  logD(QStringLiteral("Server-defined chunk size: ") + QString::number(chunkSize) + QStringLiteral(" bytes"));
  // A chunk size of nothing would send empty chunks and report the file as uploaded.
  if (chunkSize <= 0)
    throw std::runtime_error("FormatException: the server gave a chunk size of " + std::to_string(chunkSize) +
                             " bytes");
  // The chunks are read through `readChunk`, which opens the path by itself. Opening it here makes
  // an unreadable file fail before the first chunk.
  if (!file.open(QIODevice::ReadOnly)) throw UploadIoError(file.errorString().toStdString());
  const QString folder = folderField(folderId, userId);
  for (qint64 i = 0; i < totalChunks; ++i) {
    // Tested between chunks, so a request already under way is finished before a cancel takes
    // effect.
    if (control.isCancelled()) {
      logD(QStringLiteral("Upload cancelled before chunk ") + QString::number(i) + QStringLiteral("."));
      co_return false;
    }
    const qint64 offset = chunkSize * i;
    // With 12 MiB in chunks of 5 MiB the offsets are 0, 5 and 10 and the sizes 5, 5 and 2. The
    // count comes from the server, so a fourth chunk is possible: 12 - 15 would be negative, and
    // the lower bound turns it into an empty chunk.
    const qint64 size = std::max<qint64>(0, std::min(chunkSize, length - offset));
    ChunkRead read = co_await readChunk(file.fileName(), offset, size);
    if (!read.error.isEmpty()) throw UploadIoError(read.error.toStdString());
    const bool sent = co_await _uploadChunk(uploadId, i, std::move(read.bytes), folder, userId);
    if (!sent) {
      logD(QStringLiteral("Failed to upload chunk ") + QString::number(i) + QStringLiteral("."));
      MyToast::myShowToast(QStringLiteral("Failed to upload file"), kError);
      co_return false;
    }
    logD(QStringLiteral("Chunk ") + QString::number(i + 1) + u'/' + QString::number(totalChunks) +
         QStringLiteral(" uploaded. Progress: ") + percent(double(i + 1) / double(totalChunks) * 100) + u'%');
    // Capped at the length, since an empty chunk past the end has an offset beyond it: 15 + 0 is
    // reported as 12.
    if (control.onProgress) control.onProgress(std::min(length, offset + size), length);
  }
  file.close();
  // Catches a cancel made while the last chunk was on its way, which the loop no longer tests.
  if (control.isCancelled()) {
    logD(QStringLiteral("Upload cancelled before its completion."));
    co_return false;
  }
  QString refusal;
  const bool completed = co_await _completeUpload(uploadId, folder, userId, &refusal);
  logD(completed ? QStringLiteral("File upload completed successfully! 🎉")
                 : QStringLiteral("Failed to complete file upload."));
  if (completed)
    MyToast::myShowToast(QStringLiteral("File uploaded successfully"), kSuccess);
  else
    MyToast::myShowToast(refusal.isEmpty() ? QStringLiteral("Failed to upload file") : refusal, kError);
  co_return completed;
}
