// The drive: each user's folders and files, the trash, items shared with other accounts, the
// storage use, downloads and uploads (in one request or in chunks). Shared items cross users, so
// the drive's store holds every user's items under one lock. Seeded for the demo account, with one
// folder the friend account shares with it.
#pragma once

#include "devserver/src/area.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devserver {

// A folder or a file under the root "root_user_" + the owner's user_id.
struct DriveItem {
  std::string id;  // "fo-N" for a folder, "fi-N" for a file
  bool isFolder = false;
  std::string name;
  std::string parentId;  // a folder's id, or the owner's root
  std::string ownerKey;  // SessionCheck::userKey() of the owner
  std::string ownerEmail;
  std::string createdAt;             // "yyyy-MM-dd HH:mm:ss", UTC
  std::string trashedAt;             // "" when not in the trash
  std::string content;               // a file's bytes
  std::string key;                   // a file's download key (its download address needs no session)
  std::set<std::string> sharedWith;  // lower-cased e-mails
};

// A chunked upload between its initiation and its completion (varnelbox/upload/...).
struct PendingUpload {
  std::string ownerKey, ownerEmail, userId;
  std::string folderId;  // the folder the file goes into (the owner's root for none)
  std::string name;
  long long size = 0, chunkSize = 0, totalChunks = 0;
  std::vector<std::string> chunks;  // received in order; chunks.size() is the next index
};

struct DriveStore {
  DriveStore();
  std::mutex mutex;
  std::vector<DriveItem> items;  // in creation order
  long long nextId = 1;
  std::map<std::string, PendingUpload> uploads;             // by upload id
  static constexpr long long kMaxStorage = 1LL << 30;       // bytes per user
  static constexpr long long kSingleUploadMax = 5LL << 20;  // varnelbox/upload takes up to this
  static constexpr long long kChunkSize = 2LL << 20;        // what the initiation hands out
  static constexpr std::size_t kMaxPendingUploads = 16;     // per user; the oldest goes first
};

class DriveArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

 private:
  // The check of every drive call: a signed-in user who names themself in `userId`. Answers the
  // refusal itself and returns false when the request does not pass; `email` is the account's
  // ("" for a token without an account).
  bool driveCaller(const Incoming& in, httplib::Response& res, const std::string& userId, SessionCheck& session,
                   std::string& email);
  enum class DriveListing { drive, trash, shared };
  void driveListing(const Incoming& in, httplib::Response& res, DriveListing which);
  // A removal or a restoration of a file or a folder of the caller's.
  void driveItemChange(const Incoming& in, httplib::Response& res, bool isFolder, bool restore);
  void driveList(const Incoming& in, httplib::Response& res);
  void driveTrashList(const Incoming& in, httplib::Response& res);
  void driveShareList(const Incoming& in, httplib::Response& res);
  void driveUsedStorage(const Incoming& in, httplib::Response& res);
  void driveCreateFolder(const Incoming& in, httplib::Response& res);
  void driveRemoveFile(const Incoming& in, httplib::Response& res);
  void driveRemoveFolder(const Incoming& in, httplib::Response& res);
  void driveRestoreFile(const Incoming& in, httplib::Response& res);
  void driveRestoreFolder(const Incoming& in, httplib::Response& res);
  void driveShare(const Incoming& in, httplib::Response& res);
  void driveDownload(const Incoming& in, httplib::Response& res);
  void driveFileContent(const Incoming& in, httplib::Response& res);
  void driveUpload(const Incoming& in, httplib::Response& res);
  void driveUploadInitiate(const Incoming& in, httplib::Response& res);
  void driveUploadChunk(const Incoming& in, httplib::Response& res);
  void driveUploadComplete(const Incoming& in, httplib::Response& res);

  DriveStore drive;
};

}  // namespace devserver
