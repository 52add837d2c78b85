/*
 * Calls the drive's backend for listings, storage use, folders, trash, sharing and downloads, and
 * turns each outcome into a toast. The listing methods share `fetchListing`, which posts and then
 * decodes the reply on the thread pool. Creating, deleting and restoring go through `postAndTell`,
 * which differs from call to call only in path, fields and texts. Sharing and storage use read
 * replies of another shape and handle them on their own. A download takes two steps: ask the
 * backend for an address, then fetch that address into the download folder. Errors of the requests
 * are caught here and logged, so callers see an empty optional or just the toast.
 */
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QJsonDocument>
#include <QUrl>

#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/file_download.h"
#include "app/data/models/json_read.h"
#include "app/utils/common_toast.h"
#include "app/utils/error_text.h"

namespace {

// Kinds of toast. kInfo is for input turned down before a request is made.
constexpr int kSuccess = 1, kError = 2, kInfo = 4;
const char* const kSomethingWrong = "Something went wrong";

// The signed-in user's id at the moment of the call, or "".
QString userId() {
  const auto& user = UserProvider::user();
  return user && user->userId ? *user->userId : QString();
}

// A diagnostic for the developer: the platform's debug output, not the in-app log.
void devLog(const QString& line) { qDebug().noquote() << line; }

// A reply with nothing in it: no body, null, or an empty object.
bool isEmptyReply(const QJsonValue& reply) {
  return reply.isUndefined() || reply.isNull() || (reply.isObject() && reply.toObject().isEmpty());
}

// Throwing sends a reply such as a list or a bare text into the caller's catch block, where it
// ends in the general error toast.
QJsonObject replyObject(const QJsonValue& reply) {
  if (!reply.isObject()) throw std::runtime_error("the reply is not a JSON object");
  return reply.toObject();
}

// Differs from `postJson` only in the Content-Type header; both hand the same kind of field map to
// ApiBody.
QCoro::Task<QJsonValue> postForm(QString path, FormMap fields) {
  ApiClient& client = ApiClient::instance();
  HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
  ApiBody body(std::move(fields));
  co_return co_await client.post(std::move(path), std::move(body), std::move(headers));
}

QCoro::Task<QJsonValue> postJson(QString path, FormMap fields) {
  ApiClient& client = ApiClient::instance();
  HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
  ApiBody body(std::move(fields));
  co_return co_await client.post(std::move(path), std::move(body), std::move(headers));
}

// Only a JSON `true` counts. `fetchUsedStorage` can't use this, because its reply carries the
// number 1.
bool succeeded(const QJsonObject& reply) {
  const QJsonValue v = reply.value(QLatin1String("success"));
  return v.isBool() && v.toBool();
}

// The reply's "message" when it is a text that is not empty, else `fallback`.
QString messageOr(const QJsonObject& reply, const QString& fallback) {
  const QJsonValue v = reply.value(QLatin1String("message"));
  return v.isString() && !v.toString().isEmpty() ? v.toString() : fallback;
}

// A listing reply as read off the UI thread: the listing, or an empty reply, or why it failed.
struct ParsedListing {
  ParsedListing() {}  // not an aggregate: it is the result of a co_await
  std::optional<ZurUzireModel> listing;
  // One outcome is set per reply: `empty`, `listing`, or neither, and then `error` says why. Test
  // them in that order.
  bool empty = false;
  QString error;
};

// Starts the work on the global pool and returns at once. The shared pointer keeps the promise
// alive after that, and the lambda owns its own copy of the response.
QFuture<ParsedListing> parseListing(HttpResponse response) {
  auto promise = std::make_shared<QPromise<ParsedListing>>();
  QFuture<ParsedListing> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, response = std::move(response)] {
    ParsedListing out;
    try {
      // Decoding and building the records both run inside the try block. An exception must not
      // leave a pool thread, so it is carried back as text.
      const QJsonValue reply = ApiClient::_parseBody(response);
      if (isEmptyReply(reply))
        out.empty = true;
      else
        out.listing = ZurUzireModel::fromJson(replyObject(reply));
    } catch (const std::exception& e) {
      out.error = errorText(e);
    }
    promise->addResult(std::move(out));
    promise->finish();
  });
  return future;
}

// nullopt means failure, and the toast has been shown by then. A folder with nothing in it comes
// back as a listing with two empty lists, so callers can tell the two apart.
QCoro::Task<std::optional<ZurUzireModel>> fetchListing(QString path, QString folderId) {
  try {
    FormMap fields{{QStringLiteral("user_id"), userId()}, {QStringLiteral("folder_id"), folderId}};
    ApiClient& client = ApiClient::instance();
    HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    ApiBody body(std::move(fields));
    // The raw response leaves the decoding to `parseListing`. The status has to be tested by hand
    // before that: an error body like `{"message":"..."}` has neither list and would read as an
    // empty folder.
    const HttpResponse response = co_await client.postRaw(std::move(path), std::move(body), std::move(headers));
    // An error status is a failure, never an empty listing.
    if (response.statusCode >= 400) {
      devLog(QStringLiteral("Failed to fetch drive data: HTTP ") + QString::number(response.statusCode));
      MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
      co_return std::nullopt;
    }
    // Decoded and read on the thread pool: a listing of thousands of files never holds the window.
    ParsedListing parsed = co_await parseListing(response);
    if (parsed.empty) {
      MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
      devLog(QStringLiteral("Failed to fetch drive data: Unknown error"));
      co_return std::nullopt;
    }
    // A reply that could not be read falls through to the log line and then to the same toast as
    // an exception.
    if (parsed.listing) co_return std::move(parsed.listing);
    devLog(QStringLiteral("Error while fetching drive data: ") + parsed.error);
  } catch (const std::exception& e) {
    devLog(QStringLiteral("Error while fetching drive data: ") + errorText(e));
  }
  MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
  co_return std::nullopt;
}

// One of the calls that answer with "success" and an optional "message": the success toast
// (the message, or `done`), or the error toast (`failed`, or the message when `showRefusal`).
struct Outcome {
  // `errorLine` goes to the debug output only. `showRefusal` decides whether the user sees the
  // server's own reason; `createFolder` is the one call that sets it.
  QString done, failed, errorLine;
  bool showRefusal = false;
};

// Returns the reply object after a refusal too, so a value does not mean success: a caller that
// cares has to read "success" itself. nullopt stands for an empty reply or an exception.
QCoro::Task<std::optional<QJsonObject>> postAndTell(QString path, FormMap fields, Outcome texts) {
  try {
    const QJsonValue reply = co_await postForm(std::move(path), std::move(fields));
    // Tested before `replyObject`, which would throw for a missing body and replace the call's own
    // failure text with the general one.
    if (isEmptyReply(reply)) {
      MyToast::myShowToast(texts.failed, kError);
      co_return std::nullopt;
    }
    const QJsonObject object = replyObject(reply);
    if (succeeded(object))
      MyToast::myShowToast(messageOr(object, texts.done), kSuccess);
    else
      MyToast::myShowToast(texts.showRefusal ? messageOr(object, texts.failed) : texts.failed, kError);
    co_return object;
  } catch (const std::exception& e) {
    devLog(texts.errorLine + QStringLiteral(": ") + errorText(e));
  }
  // Reached only after an exception, as each path through the try block returns.
  MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
  co_return std::nullopt;
}

}  // namespace

// An ordinary function that passes on the task of `fetchListing`. An unset folder means the user's
// root, "root_user_42" for user "42".
QCoro::Task<std::optional<ZurUzireModel>> ZURUzireProvider::fetchDriveData(std::optional<QString> folderId) {
  QString folder = folderId ? *folderId : QStringLiteral("root_user_") + userId();
  return fetchListing(QStringLiteral("varnelbox/drive/list"), std::move(folder));
}

QCoro::Task<std::optional<ZurUzireModel>> ZURUzireProvider::fetchTrashDriveData(std::optional<QString> folderId) {
  // The root of the trash has the same name as the root of the drive; the path alone tells the
  // backend which one is meant.
  QString folder = folderId ? *folderId : QStringLiteral("root_user_") + userId();
  return fetchListing(QStringLiteral("varnelbox/trash/list"), std::move(folder));
}

QCoro::Task<std::optional<ZurUzireModel>> ZURUzireProvider::fetchShareDriveData(std::optional<QString> folderId) {
  // With no folder the id is sent as an empty string, not as the user's root.
  return fetchListing(QStringLiteral("varnelbox/share/list"), folderId.value_or(QString()));
}

QCoro::Task<std::optional<UsedStorage>> ZURUzireProvider::fetchUsedStorage() {
  try {
    ApiClient& client = ApiClient::instance();
    ApiBody body(FormMap{{QStringLiteral("user_id"), userId()}});
    const QJsonValue reply = co_await client.post(QStringLiteral("varnelbox/used-storage"), std::move(body));
    // Thrown to reach the catch block below, so an empty reply gives the general toast and a log
    // line. A reply that says no gets the specific toast instead.
    if (isEmptyReply(reply)) throw std::runtime_error("empty reply");
    const QJsonObject object = replyObject(reply);
    const QJsonValue success = object.value(QLatin1String("success"));
    // "success" has to be the number 1 here; a JSON `true` is not a double and counts as a
    // refusal. The storage figures are read from the same object, and one of the wrong type throws
    // into the catch block.
    if (success.isDouble() && success.toDouble() == 1) co_return UsedStorage::fromJson(object);
    MyToast::myShowToast(QStringLiteral("Failed to fetch used storage"), kError);
    co_return std::nullopt;
  } catch (const std::exception& e) {
    devLog(QStringLiteral("Error while fetching used storage: ") + errorText(e));
  }
  MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
  co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> ZURUzireProvider::createFolder(QString folderName, QString parentId) {
  // Only an empty name is stopped here, with no request sent. Other names go to the backend, whose
  // message is shown if it refuses them.
  if (folderName.isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Folder name cannot be empty"), kInfo);
    co_return std::nullopt;
  }
  FormMap fields{{QStringLiteral("folder_name"), folderName},
                 {QStringLiteral("parent_id"), parentId},
                 {QStringLiteral("user_id"), userId()}};
  Outcome texts{QStringLiteral("Folder created successfully"), QStringLiteral("Failed to create folder"),
                QStringLiteral("Error while creating folder"), /*showRefusal=*/true};
  co_return co_await postAndTell(QStringLiteral("varnelbox/create-folder"), std::move(fields), std::move(texts));
}

QCoro::Task<std::optional<QJsonObject>> ZURUzireProvider::deleteFile(std::optional<FileElement> file) {
  // An unset file ends here without a request. A file that is set but has no id is still sent,
  // with an empty "file_id".
  if (!file) {
    MyToast::myShowToast(QStringLiteral("File not found"), kInfo);
    co_return std::nullopt;
  }
  FormMap fields{{QStringLiteral("file_id"), file->id.value_or(QString())}, {QStringLiteral("user_id"), userId()}};
  Outcome texts{QStringLiteral("File deleted successfully"), QStringLiteral("Failed to delete file"),
                QStringLiteral("Error while deleting file")};
  co_return co_await postAndTell(QStringLiteral("varnelbox/remove-file"), std::move(fields), std::move(texts));
}

QCoro::Task<std::optional<QJsonObject>> ZURUzireProvider::deleteFolder(std::optional<Folder> folder) {
  if (!folder) {
    MyToast::myShowToast(QStringLiteral("Folder not found"), kInfo);
    co_return std::nullopt;
  }
  // Folders are named by "folder_id" and files by "file_id", each with its own path, so the two
  // delete calls are not interchangeable.
  FormMap fields{{QStringLiteral("folder_id"), folder->id.value_or(QString())}, {QStringLiteral("user_id"), userId()}};
  Outcome texts{QStringLiteral("Folder deleted successfully"), QStringLiteral("Failed to delete folder"),
                QStringLiteral("Error while deleting folder")};
  co_return co_await postAndTell(QStringLiteral("varnelbox/remove-folder"), std::move(fields), std::move(texts));
}

QCoro::Task<std::optional<QJsonObject>> ZURUzireProvider::restoreFile(FileElement file) {
  // The record is not optional here, so there is no check for a missing one; a missing id is sent
  // as an empty string.
  FormMap fields{{QStringLiteral("file_id"), file.id.value_or(QString())}, {QStringLiteral("user_id"), userId()}};
  Outcome texts{QStringLiteral("File restored successfully"), QStringLiteral("Failed to restore file"),
                QStringLiteral("Error while restoring file")};
  co_return co_await postAndTell(QStringLiteral("varnelbox/trash/restore-file"), std::move(fields), std::move(texts));
}

QCoro::Task<std::optional<QJsonObject>> ZURUzireProvider::restoreFolder(Folder folder) {
  FormMap fields{{QStringLiteral("folder_id"), folder.id.value_or(QString())}, {QStringLiteral("user_id"), userId()}};
  Outcome texts{QStringLiteral("Folder restored successfully"), QStringLiteral("Failed to restore folder"),
                QStringLiteral("Error while restoring folder")};
  co_return co_await postAndTell(QStringLiteral("varnelbox/trash/restore-folder"), std::move(fields), std::move(texts));
}

// Doesn't use `postAndTell`, because the request goes out as JSON and the reply has another shape:
// "status" holds a text, and the reason for a refusal sits under "messages".
QCoro::Task<std::optional<QJsonObject>> ZURUzireProvider::shareDoc(QString email, bool isFile, QString itemId) {
  if (email.isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Please enter a valid email address"), kInfo);
    co_return std::nullopt;
  }
  const QString kind = isFile ? QStringLiteral("file") : QStringLiteral("folder");
  const QString failed = QStringLiteral("Failed to share ") + kind;
  try {
    // "item_type" tells the backend how to read "item_id", so `isFile` has to match the id. Shares
    // made here give the "view" permission only.
    FormMap fields{{QStringLiteral("owner_id"), userId()},
                   {QStringLiteral("target_user"), email},
                   {QStringLiteral("item_id"), itemId},
                   {QStringLiteral("item_type"), kind},
                   {QStringLiteral("permission"), QStringLiteral("view")}};
    const QJsonValue reply = co_await postJson(QStringLiteral("varnelbox/shareFile"), std::move(fields));
    if (isEmptyReply(reply)) {
      MyToast::myShowToast(failed, kError);
      co_return std::nullopt;
    }
    const QJsonObject object = replyObject(reply);
    if (object.value(QLatin1String("status")) == QLatin1String("success")) {
      MyToast::myShowToast(
          (isFile ? QStringLiteral("File") : QStringLiteral("Folder")) + QStringLiteral(" shared successfully"),
          kSuccess);
    } else {
      // Each step gives an empty or undefined value when its key is missing, so the chain needs no
      // checks in between. `{"messages":{"error":"No such user"}}` shows "No such user"; anything
      // else shows the prepared text.
      const QJsonValue error = object.value(QLatin1String("messages")).toObject().value(QLatin1String("error"));
      MyToast::myShowToast(error.isString() && !error.toString().isEmpty() ? error.toString() : failed, kError);
    }
    // The object is returned after a refusal as well, as in `postAndTell`.
    co_return object;
  } catch (const std::exception& e) {
    devLog(QStringLiteral("Error while sharing file: ") + errorText(e));
  }
  MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
  co_return std::nullopt;
}

// The name from the reply counts only if something is left of it after `safeFileName`. Otherwise
// the name is the app's name and the time, with 03:04:05 written as 03-04-05, because Windows
// allows no colon in a file name.
QString ZURUzireProvider::saveName(const std::optional<QString>& replyName, const QDateTime& now) {
  if (replyName) {
    const QString bare = file_download::safeFileName(*replyName);
    if (!bare.isEmpty()) return bare;
  }
  return EnvConfig::appName() + u'_' + now.toString(Qt::ISODate).replace(u':', u'-');
}

QString ZURUzireProvider::downloadFolder() { return file_download::downloadFolder(); }

// Returns nothing: the outcome is told by toast alone, and errors derived from std::exception
// don't reach the caller.
QCoro::Task<> ZURUzireProvider::downloadFile(QString fileId, file_download::OnProgress progress) {
  bool failed = false;
  try {
    FormMap fields{{QStringLiteral("file_id"), fileId}, {QStringLiteral("user_id"), userId()}};
    const QJsonValue reply = co_await postForm(QStringLiteral("varnelbox/file/download"), std::move(fields));
    // For a reply that is not an object this gives an empty one, so the lookups below work before
    // the reply's shape has been tested, and `messageOr` falls back to its default text.
    const QJsonObject object = reply.toObject();
    const QJsonValue url = object.value(QLatin1String("download_url"));
    if (isEmptyReply(reply) || !reply.isObject() || json_read::absent(url)) {
      // When the backend gives no address, its message is the reason shown to the user.
      MyToast::myShowToast(messageOr(object, QStringLiteral("Failed to download file")), kError);
      devLog(QStringLiteral("Failed to download file: ") +
             (reply.isObject() ? QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
                               : reply.toVariant().toString()));
      co_return;
    }
    // This and the next throw end in the catch block below, like a failed request, and give the
    // same toast.
    if (!url.isString()) throw std::runtime_error("\"download_url\" is not a text");
    const QJsonValue name = object.value(QLatin1String("file_name"));
    // A missing name is fine, as `saveName` makes one up. A name of another type fails the
    // download.
    if (!json_read::absent(name) && !name.isString()) throw std::runtime_error("\"file_name\" is not a text");
    if (url.toString().isEmpty()) {
      MyToast::myShowToast(QString::fromLatin1(kSomethingWrong), kError);
      co_return;
    }
    const std::optional<QString> replyName = name.isString() ? std::optional<QString>(name.toString()) : std::nullopt;
    co_await _downloadAndSaveFile(saveName(replyName, QDateTime::currentDateTime()), url.toString(),
                                  std::move(progress));
  } catch (const std::exception& e) {
    devLog(QStringLiteral("Error while downloading file: ") + errorText(e));
    // Only exceptions set this. A download that ends badly inside `_downloadAndSaveFile` without
    // throwing has shown its own toast there, so the user isn't told twice.
    failed = true;
  }
  // The backend out of reach (or a reply that does not decode) is told, not only logged.
  if (failed) MyToast::myShowToast(QStringLiteral("Failed to download file"), kError);
}

QCoro::Task<> ZURUzireProvider::_downloadAndSaveFile(QString fileName, QString url,
                                                     file_download::OnProgress progress) {
  // The file's own address, fetched as it stands (no base address, no session headers), straight
  // to disk; only a web address is fetched.
  const QString name = saveName(fileName, QDateTime::currentDateTime());
  // The callback ignores the name it is offered: the one chosen above is used.
  file_download::NameFor nameFor = [name](const QString&) { return name; };
  // In strict mode a malformed address gives an invalid QUrl, where the tolerant mode would try to
  // repair it.
  const QUrl address(url, QUrl::StrictMode);
  const file_download::Outcome outcome =
      co_await file_download::fetchInto(address, downloadFolder(), std::move(nameFor), std::move(progress));
  switch (outcome.result) {
    case file_download::Result::saved:
      // The path is shown with the separators of the platform, so with backslashes on Windows.
      MyToast::myShowToast(QStringLiteral("File saved to ") + QDir::toNativeSeparators(outcome.path), kSuccess);
      co_return;
    case file_download::Result::notOk:
      MyToast::myShowToast(QStringLiteral("Download failed."), kError);
      co_return;
    case file_download::Result::incomplete:
      devLog(QStringLiteral("❌ Error saving file: the file arrived incomplete: ") + outcome.error);
      MyToast::myShowToast(QStringLiteral("Download failed."), kError);
      co_return;
    // Both leave the switch for the shared ending below, which logs the error and shows the toast.
    // The other cases return by themselves.
    case file_download::Result::refused:
    case file_download::Result::failed:
      break;
  }
  devLog(QStringLiteral("❌ Error saving file: ") + outcome.error);
  MyToast::myShowToast(QStringLiteral("Download failed."), kError);
}
