// The drive's backend calls (all but the uploads). Each call builds its request, posts it through
// the shared client, tells the outcome as a toast and returns the decoded reply or a record, or
// nothing. None throws: every failure is caught, written to the debug output and told as
// "Something went wrong". Nothing is kept between calls.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "app/data/services/file_download.h"
#include "app/modules/zur_uzire/models/zur_uzire_model.h"

class ZURUzireProvider {
 public:
  // The content of a folder of the drive, of the trash, or of the shared items. No folder: the
  // user's root ("root_user_" + user id) for the drive and the trash, "" for the shared items.
  static QCoro::Task<std::optional<ZurUzireModel>> fetchDriveData(std::optional<QString> folderId = std::nullopt);
  static QCoro::Task<std::optional<ZurUzireModel>> fetchTrashDriveData(std::optional<QString> folderId = std::nullopt);
  static QCoro::Task<std::optional<ZurUzireModel>> fetchShareDriveData(std::optional<QString> folderId = std::nullopt);
  static QCoro::Task<std::optional<UsedStorage>> fetchUsedStorage();

  // The decoded reply, also of a refusal; nothing for an empty folder name, an empty reply or a
  // failure.
  static QCoro::Task<std::optional<QJsonObject>> createFolder(QString folderName, QString parentId);
  static QCoro::Task<std::optional<QJsonObject>> deleteFile(std::optional<FileElement> file);
  static QCoro::Task<std::optional<QJsonObject>> deleteFolder(std::optional<Folder> folder);
  static QCoro::Task<std::optional<QJsonObject>> restoreFile(FileElement file);
  static QCoro::Task<std::optional<QJsonObject>> restoreFolder(Folder folder);
  // Shares the file or folder `itemId` with the user of `email`, to view.
  static QCoro::Task<std::optional<QJsonObject>> shareDoc(QString email, bool isFile, QString itemId);
  // Asks for the file's download address and saves what it answers into the Downloads folder
  // (the documents folder when there is none), under the next free name; `progress` follows the
  // bytes as they arrive.
  static QCoro::Task<> downloadFile(QString fileId, file_download::OnProgress progress = {});

  // The bare name a download is saved under: the reply's name made safe (file_download::safeFileName),
  // or "Varnel_" + the local time when it gives none (colons, which not every file system takes,
  // written as '-').
  static QString saveName(const std::optional<QString>& replyName, const QDateTime& now);
  // Where downloads go: the Downloads folder, else the documents folder ("" when neither).
  static QString downloadFolder();
  // Fetches `url` as it stands with a plain GET (no base address, no session headers) and writes it
  // into the download folder under `fileName`, or the next free name when that is taken; a reply
  // shorter than it announced is a failure and leaves nothing. Every outcome is a toast.
  static QCoro::Task<> _downloadAndSaveFile(QString fileName, QString url, file_download::OnProgress progress = {});
};
