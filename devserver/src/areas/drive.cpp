// The drive: each user's folders and files under the root "root_user_" + their user_id, the trash
// (a removed item goes there; removing it from the trash deletes it for good), items shared with
// another account by e-mail to view, the storage use and downloads. Every call is a POST that
// names the user in "user_id" (or "owner_id"), who must be the signed-in one. A file's download
// address carries a key of its own, so that the client fetches it without the session.
#include "devserver/src/areas/drive.h"

#include "devserver/src/http_util.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

#include <optional>
#include <regex>

namespace devserver {

namespace {

// UTC text in a fixed-width, year-first layout. An empty trashedAt means "not in the trash", so
// whatever this returns must never be empty.
std::string nowText() { return QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss").toStdString(); }
// The root is only an id in this form and is never stored as an item. find() therefore returns
// null for it, which ends every climb through the parents, and callers compare against this text
// before they look a folder up.
std::string rootOf(const std::string& userId) { return "root_user_" + userId; }
// Id128 prints the 32 hex digits without braces or hyphens. driveFileContent() matches exactly
// that shape, so another format here would make the download addresses answer 404.
std::string newKey() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// Builds an item without storing it: the caller fills in content, sharing or trash state and then
// pushes it. It advances store.nextId, so outside the constructor the caller must hold the store's
// mutex. An id is used up even if the item is never stored.
DriveItem item(DriveStore& store, bool isFolder, std::string name, std::string parentId, const std::string& owner,
               std::string createdAt) {
  DriveItem i;
  i.id = (isFolder ? "fo-" : "fi-") + std::to_string(store.nextId++);
  i.isFolder = isFolder;
  i.name = std::move(name);
  i.parentId = std::move(parentId);
  i.ownerKey = owner;
  i.ownerEmail = owner;
  i.createdAt = std::move(createdAt);
  // Only files get a key, because only files have a download address. Nothing in this area changes
  // it later, so an address handed out earlier keeps matching for as long as the item exists.
  if (!isFolder) i.key = newKey();
  return i;
}

// A linear search that returns a pointer into store.items. Use it only under the lock, and not
// after items have been added or erased, since either may move or destroy what it points at.
DriveItem* find(DriveStore& store, const std::string& id) {
  for (DriveItem& i : store.items) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

// The size as the drive shows it, with its unit.
std::string sizeText(std::size_t bytes) {
  // Each limit belongs to the next larger unit: 1023 gives "1023 B", 1024 gives "1.0 KB" and 1536
  // gives "1.5 KB". The unit is chosen before rounding, so 1048575 bytes still reads "1024.0 KB".
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1024 * 1024) return QString::number(double(bytes) / 1024, 'f', 1).toStdString() + " KB";
  return QString::number(double(bytes) / (1024 * 1024), 'f', 1).toStdString() + " MB";
}

// A default QJsonValue is JSON null, so an item outside the trash is sent with "trashed_at": null
// rather than an empty text.
QJsonValue textOrNull(const std::string& text) { return text.empty() ? QJsonValue() : QJsonValue(qs(text)); }

QJsonObject folderJson(const DriveItem& i, bool shared) {
  QJsonObject o{{"id", qs(i.id)},
                {"name", qs(i.name)},
                {"created_at", qs(i.createdAt)},
                {"trashed_at", textOrNull(i.trashedAt)},
                {"owner", qs(i.ownerEmail)}};
  // The key is present only in the shared listing, where it repeats the owner's address.
  if (shared) o.insert("shared_by", qs(i.ownerEmail));
  return o;
}

// `base` must end with a slash, as the path is appended directly. The address combines the id and
// the key, the two parts driveFileContent() looks up and compares.
QJsonObject fileJson(const DriveItem& i, bool shared, const std::string& base) {
  QJsonObject o{{"id", qs(i.id)},
                {"file_name", qs(i.name)},
                {"url", qs(base + "varnelbox/files/" + i.id + "/" + i.key)},
                {"uploaded_at", qs(i.createdAt)},
                {"trashed_at", textOrNull(i.trashedAt)},
                {"filesize", qs(sizeText(i.content.size()))},
                {"owner", qs(i.ownerEmail)}};
  if (shared) o.insert("shared_by", qs(i.ownerEmail));
  return o;
}

// The members of a JSON object body as texts ("" for what is absent or not a text).
std::string jsonField(const Incoming& in, const char* key) {
  // The body is parsed again on every call, and a body that is not valid JSON behaves like an
  // empty object. A number is not converted: "user_id": 1001 without quotes reads as "", which
  // driveCaller() then refuses.
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body));
  return doc.object().value(QLatin1String(key)).toString().toStdString();
}

// Whether `i` or a folder above it is in the trash.
bool inTrash(DriveStore& store, const DriveItem& i) {
  // Only the item that was removed carries trashedAt; what lies inside inherits the state through
  // this climb. With "Documents" removed, "Receipts" inside it counts as trashed although its own
  // field is empty. The climb ends because a parent is only ever set to an existing folder at
  // creation or to the root.
  for (const DriveItem* at = &i; at; at = find(store, at->parentId)) {
    if (!at->trashedAt.empty()) return true;
  }
  return false;
}

// Whether `i` is shared with `email`, itself or through a folder above it.
bool sharedWith(DriveStore& store, const DriveItem& i, const std::string& email) {
  // Sharing is recorded on the chosen item alone, so files added to a shared folder later are
  // covered without further work. The seeded "Planting calendar.txt" is visible to the demo
  // account this way, through "Garden plans".
  for (const DriveItem* at = &i; at; at = find(store, at->parentId)) {
    if (at->sharedWith.count(email)) return true;
  }
  return false;
}

// A file name as the drive keeps it: the last part of a path, blanks trimmed; "" for nothing
// usable (no name, "." or "..").
std::string bareName(std::string name) {
  // Both separators count, so "C:\pics\a.png" and "pics/a.png" each become "a.png", while "pics/"
  // leaves nothing. Trimming comes before the dot check, so that " .. " is also turned into "".
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  name = util::trim(name);
  return name == "." || name == ".." ? std::string() : name;
}

// The bytes the owner's files take, the trash included.
long long usedBytes(DriveStore& store, const std::string& ownerKey) {
  long long used = 0;
  for (const DriveItem& i : store.items) {
    // Folders add nothing, as their content stays empty. Chunks of unfinished uploads are not
    // counted either, which is why driveUploadComplete() checks the limit again.
    if (i.ownerKey == ownerKey) used += static_cast<long long>(i.content.size());
  }
  return used;
}

// The folder an upload goes into: the caller's root ("root_user_" + user id) or one of their
// folders that is not in the trash; "" when `folderId` names neither.
std::string uploadTarget(DriveStore& store, const std::string& folderId, const std::string& userId,
                         const std::string& me) {
  // The root has to be recognised by its text, before the lookup that would not find it. Only the
  // caller's own root passes, since it is built from the user id driveCaller() has checked.
  if (folderId == rootOf(userId)) return folderId;
  const DriveItem* folder = find(store, folderId);
  // The trash test covers the folders above as well, so nothing can be uploaded into a subfolder
  // of a removed folder.
  if (!folder || !folder->isFolder || folder->ownerKey != me || inTrash(store, *folder)) return {};
  return folderId;
}

// A JSON body's member that must be a whole number; nothing otherwise.
std::optional<long long> jsonInteger(const Incoming& in, const char* key) {
  const QJsonValue v = QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body)).object().value(key);
  // toInteger() falls back to 0 for a number with a fraction, so 1.5 compares as 1.5 against 0 and
  // is refused. A real 0 passes here, and the caller has to rule it out if it needs a positive
  // number.
  if (!v.isDouble() || v.toDouble() != double(v.toInteger())) return std::nullopt;
  return v.toInteger();
}

}  // namespace

void DriveArea::routes(Router& api) {
  // Form handlers read their values with in.field(), JSON handlers with jsonField(). Changing the
  // body type of a route means changing the reads in its handler too.
  const Expect listing = Expect::form({"user_id", "folder_id"}).afterSession();
  api.on({"POST"}, "/varnelbox/drive/list", listing, this, &DriveArea::driveList);
  api.on({"POST"}, "/varnelbox/trash/list", listing, this, &DriveArea::driveTrashList);
  api.on({"POST"}, "/varnelbox/share/list", listing, this, &DriveArea::driveShareList);
  api.on({"POST"}, "/varnelbox/used-storage", Expect::json({"user_id"}).afterSession(), this,
         &DriveArea::driveUsedStorage);
  api.on({"POST"}, "/varnelbox/create-folder", Expect::form({"folder_name", "parent_id", "user_id"}).afterSession(),
         this, &DriveArea::driveCreateFolder);
  const Expect file = Expect::form({"file_id", "user_id"}).afterSession();
  const Expect folder = Expect::form({"folder_id", "user_id"}).afterSession();
  api.on({"POST"}, "/varnelbox/remove-file", file, this, &DriveArea::driveRemoveFile);
  api.on({"POST"}, "/varnelbox/remove-folder", folder, this, &DriveArea::driveRemoveFolder);
  api.on({"POST"}, "/varnelbox/trash/restore-file", file, this, &DriveArea::driveRestoreFile);
  api.on({"POST"}, "/varnelbox/trash/restore-folder", folder, this, &DriveArea::driveRestoreFolder);
  api.on({"POST"}, "/varnelbox/shareFile",
         Expect::json({"owner_id", "target_user", "item_id", "item_type", "permission"}).afterSession(), this,
         &DriveArea::driveShare);
  api.on({"POST"}, "/varnelbox/file/download", file, this, &DriveArea::driveDownload);
  // The one route whose handler does not call driveCaller(): the key in the path takes the place
  // of the session. The pattern here is loose, and the handler applies the strict one.
  api.on({"GET"}, "/varnelbox/files/([^/]+)/([^/]+)", Expect::queryOf({}), this, &DriveArea::driveFileContent);
  api.on({"POST"}, "/varnelbox/upload", Expect::multipart({"user_id", "folder_id", "file"}).inOrder().afterSession(),
         this, &DriveArea::driveUpload);
  api.on({"POST"}, "/varnelbox/upload/initiate",
         Expect::json({"fileName", "fileSize", "user_id", "folder_id"}).inOrder().afterSession(), this,
         &DriveArea::driveUploadInitiate);
  api.on({"POST"}, "/varnelbox/upload/chunk",
         Expect::multipart({"uploadId", "chunkIndex", "user_id", "folder_id", "chunk"}).inOrder().afterSession(), this,
         &DriveArea::driveUploadChunk);
  api.on({"POST"}, "/varnelbox/upload/complete", Expect::json({"uploadId", "user_id", "folder_id"}).afterSession(),
         this, &DriveArea::driveUploadComplete);
}

// Seeds the drives of users "1001" and "1002". The e-mail addresses serve as owner keys, so these
// items are found as someone's own only while SessionCheck::userKey() yields the same text for
// those accounts.
DriveStore::DriveStore() {
  const std::string demo = Sessions::demoEmail, buddy = Sessions::friendEmail;
  const std::string root = rootOf("1001");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  auto at = [&](int daysAgo) { return now.addDays(-daysAgo).toString("yyyy-MM-dd HH:mm:ss").toStdString(); };
  // Returns a copy of the id, not a reference into items, so it stays usable as a parent id after
  // further items are pushed. A folder must be added before its children, because they need that
  // id.
  auto add = [&](DriveItem i, std::string content = {}) {
    i.content = std::move(content);
    items.push_back(i);
    return items.back().id;
  };
  const std::string documents = add(item(*this, true, "Documents", root, demo, at(30)));
  add(item(*this, true, "Photos", root, demo, at(20)));
  add(item(*this, true, "Receipts", documents, demo, at(12)));
  add(item(*this, false, "Notes.txt", root, demo, at(3)), "Things to do:\n- book the train\n- call the plumber\n");
  add(item(*this, false, "Budget 2025.csv", documents, demo, at(9)), "month,amount\nJanuary,1200\nFebruary,980\n");
  add(item(*this, false, "Lighthouse.png", root, demo, at(5)), namedPicturePng("lighthouse", 320, 200));
  DriveItem draft = item(*this, false, "Old draft.txt", root, demo, at(40));
  // Gives the trash listing an entry from the start. The content still counts towards the storage
  // use.
  draft.trashedAt = at(2);
  add(draft, "A first draft nobody needs.\n");
  DriveItem garden = item(*this, true, "Garden plans", rootOf("1002"), buddy, at(15));
  // Only the folder is shared. The file added to it below has no entry of its own and relies on
  // sharedWith() climbing to this one.
  garden.sharedWith.insert(demo);
  const std::string gardenId = add(garden);
  add(item(*this, false, "Planting calendar.txt", gardenId, buddy, at(14)), "March: peas\nApril: beans\n");
}

// The check every session-bound handler runs first. On false the handler returns at once, so the
// refusal must already be in `res`; on true `session` and `email` are filled in. `email` stays
// empty when the session has no account, and handlers that store an owner address then fall back
// to the session's key.
bool DriveArea::driveCaller(const Incoming& in, httplib::Response& res, const std::string& userId,
                            SessionCheck& session, std::string& email) {
  auto check = requireSession(in, res);
  if (!check) return false;
  const auto account = sessions.findByEmail(check->email);
  // The id in the request is not used to pick a user, only compared: an account with userId "1001"
  // that sends "1002" gets 403. An empty id is refused in any case, as rootOf("") would name a
  // root belonging to nobody.
  if (userId.empty() || (account && userId != account->userId)) {
    sendJson(res, 403, failure("You can only reach your own drive"));
    return false;
  }
  session = *check;
  email = account ? account->email : std::string();
  return true;
}

// One body for the three listings, since they differ only in which items qualify and in the names
// of the reply's arrays. The lock is taken after the session check and held until the reply is
// sent, because the items are read throughout.
void DriveArea::driveListing(const Incoming& in, httplib::Response& res, DriveListing which) {
  SessionCheck session;
  std::string email;
  const std::string userId = in.field("user_id");
  if (!driveCaller(in, res, userId, session, email)) return;
  const std::string folderId = in.field("folder_id");
  const std::string me = session.userKey();
  const std::string base = baseOf(in.request);
  const bool shared = which == DriveListing::shared;
  std::lock_guard lock(drive.mutex);
  QJsonArray folders, files;
  auto put = [&](const DriveItem& i) {
    if (i.isFolder)
      folders.append(folderJson(i, shared));
    else
      files.append(fileJson(i, shared, base));
  };
  QJsonObject reply{{"success", true}};
  if (shared) {
    // An empty folder_id asks for the top level of what is shared with the caller. Any other value
    // must be a folder they can reach through sharing; a root id is no item and so ends in 404.
    const DriveItem* folder = folderId.empty() ? nullptr : find(drive, folderId);
    if (!folderId.empty() && (!folder || !folder->isFolder || !sharedWith(drive, *folder, email))) {
      return sendJson(res, 404, failure("Folder not found"));
    }
    for (const DriveItem& i : drive.items) {
      if (inTrash(drive, i)) continue;
      // At the top only directly shared items appear; inside a folder everything with that parent
      // does. "Garden plans" is listed at the top, and its calendar file only once the folder is
      // opened, so nothing is shown twice.
      if (folderId.empty() ? i.sharedWith.count(email) > 0 : i.parentId == folderId) put(i);
    }
    reply.insert("shared_folders", folders);
    reply.insert("shared_files", files);
  } else {
    const bool root = folderId == rootOf(userId);
    const DriveItem* folder = root ? nullptr : find(drive, folderId);
    // A folder in the trash is not refused here, which is what lets the trash view open a removed
    // folder. A folder of another owner gets the same 404 as an unknown id.
    if (!root && (!folder || !folder->isFolder || folder->ownerKey != me)) {
      return sendJson(res, 404, failure("Folder not found"));
    }
    for (const DriveItem& i : drive.items) {
      if (i.ownerKey != me) continue;
      if (which == DriveListing::trash) {
        // The trash's top level holds what was removed itself; a removed folder lists its content.
        const DriveItem* parent = find(drive, i.parentId);
        // If "Receipts" is removed first and "Documents" after it, only "Documents" is at the top,
        // since the parent of "Receipts" is in the trash by then. "Receipts" appears when
        // "Documents" is opened. An item directly under the root has no stored parent, hence the
        // null case.
        const bool top = root && !i.trashedAt.empty() && (!parent || !inTrash(drive, *parent));
        if (top || (!root && i.parentId == folderId)) put(i);
      } else if (i.parentId == folderId && i.trashedAt.empty()) {
        put(i);
      }
    }
    reply.insert("folders", folders);
    reply.insert("files", files);
  }
  // Has to come before sendJson(), as it adds to the reply object that is about to be sent.
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/drive/list, varnelbox/trash/list, varnelbox/share/list (user_id, folder_id)
void DriveArea::driveList(const Incoming& in, httplib::Response& res) { driveListing(in, res, DriveListing::drive); }
void DriveArea::driveTrashList(const Incoming& in, httplib::Response& res) {
  driveListing(in, res, DriveListing::trash);
}
void DriveArea::driveShareList(const Incoming& in, httplib::Response& res) {
  driveListing(in, res, DriveListing::shared);
}

// POST varnelbox/used-storage (JSON: user_id): the bytes of the caller's files, trash included.
void DriveArea::driveUsedStorage(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  if (!driveCaller(in, res, jsonField(in, "user_id"), session, email)) return;
  long long used = 0;
  {
    // The inner scope releases the lock before the reply is built, as only the sum is needed from
    // then on.
    std::lock_guard lock(drive.mutex);
    for (const DriveItem& i : drive.items) {
      if (i.ownerKey == session.userKey()) used += static_cast<long long>(i.content.size());
    }
  }
  QJsonObject reply{{"success", 1}, {"used_storage", used}, {"max_storage", DriveStore::kMaxStorage}};
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/create-folder (folder_name, parent_id, user_id): parent "" is the root.
void DriveArea::driveCreateFolder(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  const std::string userId = in.field("user_id");
  if (!driveCaller(in, res, userId, session, email)) return;
  const std::string name = util::trim(in.field("folder_name"));
  const std::string me = session.userKey();
  if (name.empty()) return sendJson(res, 400, failure("Folder name is required"));
  std::lock_guard lock(drive.mutex);
  std::string parent = in.field("parent_id");
  // Both spellings of the root become the same id. Without that, the duplicate check below would
  // miss a folder of the same name stored under the other spelling.
  if (parent.empty() || parent == rootOf(userId)) {
    parent = rootOf(userId);
  } else {
    const DriveItem* folder = find(drive, parent);
    if (!folder || !folder->isFolder || folder->ownerKey != me || inTrash(drive, *folder)) {
      return sendJson(res, 404, failure("Parent folder not found"));
    }
  }
  for (const DriveItem& i : drive.items) {
    // The comparison is case-sensitive and looks at folders only. A file of that name does not
    // block the folder, and neither does a folder that was itself moved to the trash.
    if (i.isFolder && i.ownerKey == me && i.parentId == parent && i.trashedAt.empty() && i.name == name) {
      return sendJson(res, 409, failure("A folder of that name already exists here"));
    }
  }
  DriveItem folder = item(drive, true, name, parent, me, nowText());
  folder.ownerEmail = email.empty() ? me : email;
  // The reply takes the id before the folder is moved into the store, as the moved-from object can
  // no longer be relied on for it.
  QJsonObject reply{{"success", true}, {"message", "Folder created successfully"}, {"folder_id", qs(folder.id)}};
  drive.items.push_back(std::move(folder));
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// Removal has two stages, chosen by the item's own trashedAt: the first call marks the item, a
// second one deletes it. Removing and restoring share the lookup and the ownership check, and the
// four handlers below only pick the flags.
void DriveArea::driveItemChange(const Incoming& in, httplib::Response& res, bool isFolder, bool restore) {
  SessionCheck session;
  std::string email;
  if (!driveCaller(in, res, in.field("user_id"), session, email)) return;
  const std::string id = in.field(isFolder ? "folder_id" : "file_id");
  const std::string kind = isFolder ? "Folder" : "File";
  std::lock_guard lock(drive.mutex);
  DriveItem* target = find(drive, id);
  // The kind must match as well, so a file's id sent to the folder route is "not found" rather
  // than treated as a folder.
  if (!target || target->isFolder != isFolder || target->ownerKey != session.userKey()) {
    return sendJson(res, 404, failure(kind + " not found"));
  }
  std::string message;
  if (restore) {
    // Only an item that was removed itself can be restored. Something that is in the trash merely
    // because its folder is has an empty trashedAt and gets 409.
    if (target->trashedAt.empty()) return sendJson(res, 409, failure(kind + " is not in the trash"));
    // Contents need no change, as they were never marked. What had been removed separately before
    // its folder keeps its own mark and stays in the trash.
    target->trashedAt.clear();
    // Back where it was when that folder still exists and is not in the trash; else at the top.
    const DriveItem* parent = find(drive, target->parentId);
    // Restoring "Receipts" while "Documents" is still in the trash moves it to the root; otherwise
    // it would still count as trashed through its parent. For an item already under the root,
    // `parent` is null and parentId stays as it is.
    if (parent && inTrash(drive, *parent)) target->parentId = rootOf(in.field("user_id"));
    message = kind + " restored successfully";
  } else if (target->trashedAt.empty()) {
    target->trashedAt = nowText();
    message = kind + " moved to the trash";
  } else {
    // Removed from the trash: gone for good, with everything in it.
    std::set<std::string> gone{target->id};
    // Each pass adds the children of what has been collected, until a pass adds nothing, so the
    // order of the items does not matter. For "Documents" the first pass finds "Receipts" and the
    // budget file, and the second finds nothing more and ends the loop. insert().second is false
    // for known ids, which keeps them from prolonging it.
    for (bool grew = true; grew;) {
      grew = false;
      for (const DriveItem& i : drive.items) {
        if (gone.count(i.parentId) && gone.insert(i.id).second) grew = true;
      }
    }
    // `target` points at an erased item after this line and must not be used again; the message is
    // built from `kind` alone.
    std::erase_if(drive.items, [&](const DriveItem& i) { return gone.count(i.id) > 0; });
    message = kind + " deleted for good";
  }
  QJsonObject reply{{"success", true}, {"message", qs(message)}};
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/remove-file (file_id, user_id), varnelbox/remove-folder (folder_id, user_id)
void DriveArea::driveRemoveFile(const Incoming& in, httplib::Response& res) { driveItemChange(in, res, false, false); }
void DriveArea::driveRemoveFolder(const Incoming& in, httplib::Response& res) { driveItemChange(in, res, true, false); }
// POST varnelbox/trash/restore-file (file_id, user_id), varnelbox/trash/restore-folder (folder_id, user_id)
void DriveArea::driveRestoreFile(const Incoming& in, httplib::Response& res) { driveItemChange(in, res, false, true); }
void DriveArea::driveRestoreFolder(const Incoming& in, httplib::Response& res) { driveItemChange(in, res, true, true); }

// POST varnelbox/shareFile (JSON: owner_id, target_user, item_id, item_type, permission "view"):
// {"status": "success"} or {"status": "error", "messages": {"error": TEXT}}.
void DriveArea::driveShare(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  if (!driveCaller(in, res, jsonField(in, "owner_id"), session, email)) return;
  // Failures after the session check have a shape of their own on this route, with the text nested
  // under "messages". Using failure() here would change what the client reads.
  auto refuse = [&](int status, const std::string& why) {
    sendJson(res, status, QJsonObject{{"status", "error"}, {"messages", QJsonObject{{"error", qs(why)}}}});
  };
  const std::string target = util::toLower(util::trim(jsonField(in, "target_user")));
  const std::string type = jsonField(in, "item_type");
  if (jsonField(in, "permission") != "view") return refuse(400, "Only view permission can be given");
  if (type != "file" && type != "folder") return refuse(400, "item_type must be file or folder");
  const auto account = sessions.findByEmail(target);
  if (!account) return refuse(404, "No user with that email address");
  if (account->email == email) return refuse(400, "You cannot share with yourself");
  std::lock_guard lock(drive.mutex);
  DriveItem* shared = find(drive, jsonField(in, "item_id"));
  // An item in the trash, directly or through a folder, cannot be newly shared. Shares it already
  // had stay recorded and take effect again once it is restored.
  if (!shared || shared->isFolder != (type == "folder") || shared->ownerKey != session.userKey() ||
      inTrash(drive, *shared)) {
    return refuse(404, type == "file" ? "File not found" : "Folder not found");
  }
  // The account's own spelling of the address is stored, since sharedWith() compares it with the
  // address driveCaller() reports. sharedWith is a set in effect: sharing again with the same
  // account still succeeds and changes nothing.
  shared->sharedWith.insert(account->email);
  QJsonObject reply{{"status", "success"}, {"message", "Shared with " + qs(account->email)}};
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/file/download (file_id, user_id): {"download_url", "file_name"} of a file of the
// caller's or shared with them.
void DriveArea::driveDownload(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  if (!driveCaller(in, res, in.field("user_id"), session, email)) return;
  std::lock_guard lock(drive.mutex);
  const DriveItem* file = find(drive, in.field("file_id"));
  // The owner may download a file even from the trash. Anyone else needs a share on the file or on
  // a folder above it, and loses access while it is in the trash. All refusals give the same 404.
  if (!file || file->isFolder ||
      (file->ownerKey != session.userKey() && (inTrash(drive, *file) || !sharedWith(drive, *file, email)))) {
    return sendJson(res, 404, failure("File not found"));
  }
  QJsonObject reply{{"success", true},
                    {"download_url", qs(baseOf(in.request) + "varnelbox/files/" + file->id + "/" + file->key)},
                    {"file_name", qs(file->name)}};
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// GET varnelbox/files/ID/KEY: the file's bytes, for the key its download address carries.
void DriveArea::driveFileContent(const Incoming& in, httplib::Response& res) {
  // Compiled once, on the first call. The id part fits what item() produces, such as "fi-12", and
  // the key part is the 32 lower-case hex digits of newKey().
  static const std::regex pattern(R"(/varnelbox/files/([a-z0-9-]{1,32})/([0-9a-f]{32}))");
  std::smatch m;
  std::string content;
  if (std::regex_match(in.request.path, m, pattern)) {
    std::lock_guard lock(drive.mutex);
    const DriveItem* file = find(drive, m[1].str());
    // A wrong key and an unknown id get the same answer. The content is copied under the lock so
    // that the sending below happens without it.
    if (file && !file->isFolder && file->key == m[2].str())
      content = file->content;
    else
      return sendJson(res, 404, failure("File not found"));
  } else {
    return sendJson(res, 404, failure("File not found"));
  }
  sendBody(res, 200, "application/octet-stream", std::move(content));
}

// POST varnelbox/upload (multipart: user_id, folder_id, file): a file of up to 5 MiB in one
// request, into the caller's root or one of their folders.
void DriveArea::driveUpload(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  const std::string userId = in.field("user_id");
  if (!driveCaller(in, res, userId, session, email)) return;
  const httplib::MultipartFormData* file = nullptr;
  for (const auto& part : in.parts) {
    // A part counts as the file only if it carries a file name; a plain form value called "file"
    // is passed over. If several qualify, the last one is used.
    if (part.name == "file" && !part.filename.empty()) file = &part;
  }
  if (!file) return sendJson(res, 400, failure("No file was sent"));
  const std::string name = bareName(file->filename);
  if (name.empty()) return sendJson(res, 400, failure("The file has no name"));
  const long long size = static_cast<long long>(file->content.size());
  // A file of exactly the limit is still accepted. This is checked before the lock, as it needs
  // nothing from the store.
  if (size > DriveStore::kSingleUploadMax) {
    return sendJson(res, 413, failure("Files over 5 MB go through the chunked upload"));
  }
  const std::string me = session.userKey();
  // Held from the storage check to the push. If it were released in between, two uploads could
  // both pass the check and together exceed the limit.
  std::lock_guard lock(drive.mutex);
  const std::string parent = uploadTarget(drive, in.field("folder_id"), userId, me);
  if (parent.empty()) return sendJson(res, 404, failure("Folder not found"));
  if (usedBytes(drive, me) + size > DriveStore::kMaxStorage) {
    return sendJson(res, 413, failure("Not enough storage left for this file"));
  }
  // The local variable hides the function of the same name, hence the qualified call. Names are
  // not checked for duplicates: a second upload of the same name becomes a separate item with its
  // own id.
  DriveItem item = devserver::item(drive, false, name, parent, me, nowText());
  item.ownerEmail = email.empty() ? me : email;
  item.content = file->content;
  QJsonObject reply{{"success", true}, {"message", "File uploaded successfully"}, {"file_id", qs(item.id)}};
  drive.items.push_back(std::move(item));
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/upload/initiate (JSON: fileName, fileSize, user_id, folder_id or null for the
// root): the upload id, the chunk size the server wants and the number of chunks.
void DriveArea::driveUploadInitiate(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  const std::string userId = jsonField(in, "user_id");
  if (!driveCaller(in, res, userId, session, email)) return;
  const std::string name = bareName(jsonField(in, "fileName"));
  if (name.empty()) return sendJson(res, 400, failure("fileName is required"));
  const std::optional<long long> size = jsonInteger(in, "fileSize");
  // Requiring at least one byte also guarantees at least one chunk, so an upload cannot be
  // completed without any data having arrived.
  if (!size || *size <= 0) return sendJson(res, 400, failure("fileSize must be a positive whole number"));
  // The raw value is needed because jsonField() returns "" for null and for an empty text alike.
  // Null or a missing member means the root, while an empty text goes to uploadTarget() and ends
  // in 404.
  const QJsonValue folder =
      QJsonDocument::fromJson(QByteArray::fromStdString(in.request.body)).object().value("folder_id");
  const std::string me = session.userKey();
  std::lock_guard lock(drive.mutex);
  const std::string target = folder.isNull() || folder.isUndefined()
                                 ? rootOf(userId)
                                 : uploadTarget(drive, jsonField(in, "folder_id"), userId, me);
  if (target.empty()) return sendJson(res, 404, failure("Folder not found"));
  // An early refusal, before the client sends any chunks. It reserves nothing, so the space may be
  // gone by the time the upload is completed.
  if (usedBytes(drive, me) + *size > DriveStore::kMaxStorage) {
    return sendJson(res, 413, failure("Not enough storage left for this file"));
  }
  // Only a few unfinished uploads are kept per user: the oldest gives way.
  std::vector<std::string> mine;
  for (const auto& [id, pending] : drive.uploads) {
    if (pending.ownerKey == me) mine.push_back(id);
  }
  if (mine.size() >= DriveStore::kMaxPendingUploads) drive.uploads.erase(mine.front());
  PendingUpload pending;
  pending.ownerKey = me;
  pending.ownerEmail = email.empty() ? me : email;
  pending.userId = userId;
  pending.folderId = target;
  pending.name = name;
  pending.size = *size;
  pending.chunkSize = DriveStore::kChunkSize;
  // Division rounded up, so that a remainder gets a chunk of its own. With a chunk size of 4, a
  // size of 10 gives (10 + 3) / 4 = 3 chunks, and a size of 8 gives 11 / 4 = 2.
  pending.totalChunks = (*size + DriveStore::kChunkSize - 1) / DriveStore::kChunkSize;
  const std::string uploadId = "up-" + newKey();
  // Built before `pending` is moved into the map, as it reads the chunk values from it.
  QJsonObject reply{{"success", true},
                    {"message", "Upload initiated"},
                    {"uploadId", qs(uploadId)},
                    {"chunkSize", pending.chunkSize},
                    {"totalChunks", pending.totalChunks}};
  drive.uploads.emplace(uploadId, std::move(pending));
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/upload/chunk (multipart: uploadId, chunkIndex, user_id, folder_id, chunk): the
// chunks in order, each of the chunk size (the last one what remains).
void DriveArea::driveUploadChunk(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  const std::string userId = in.field("user_id");
  if (!driveCaller(in, res, userId, session, email)) return;
  std::lock_guard lock(drive.mutex);
  const auto it = drive.uploads.find(in.field("uploadId"));
  if (it == drive.uploads.end() || it->second.ownerKey != session.userKey()) {
    return sendJson(res, 404, failure("Upload not found"));
  }
  PendingUpload& pending = it->second;
  // The stored id is the resolved one. A client that began with a null folder_id must send the
  // full root id here and on completion, not null or an empty text.
  if (in.field("folder_id") != pending.folderId)
    return sendJson(res, 400, failure("folder_id does not match the upload"));
  const long long expected = static_cast<long long>(pending.chunks.size());
  // The number of chunks held is also the index of the next one. The comparison is on text, so
  // "01" is refused, and a chunk sent twice gets 409 with the index from which to go on.
  if (in.field("chunkIndex") != std::to_string(expected)) {
    return sendJson(res, 409, failure("Expected chunk " + std::to_string(expected)));
  }
  // Reached when the client sends the index just past the end. Without it, `want` below would be
  // zero or negative.
  if (expected >= pending.totalChunks) return sendJson(res, 409, failure("Every chunk has been received"));
  std::string chunk;
  bool sent = false;
  for (const auto& part : in.parts) {
    if (part.name == "chunk") {
      chunk = part.content;
      sent = true;
    }
  }
  // With a chunk size of 4 and a size of 10, chunks 0 and 1 must hold min(4, 10) and min(4, 6), so
  // 4 bytes each, and chunk 2 holds min(4, 2) = 2. Exact sizes ensure that the joined chunks add
  // up to the announced size.
  const long long want = std::min(pending.chunkSize, pending.size - expected * pending.chunkSize);
  if (!sent || static_cast<long long>(chunk.size()) != want) {
    return sendJson(res, 400,
                    failure("Chunk " + std::to_string(expected) + " must hold " + std::to_string(want) + " bytes"));
  }
  // The only step that advances the upload. Every refusal above leaves the state untouched, so the
  // client can send the same chunk again.
  pending.chunks.push_back(std::move(chunk));
  QJsonObject reply{{"success", true},
                    {"message", qs("Chunk " + std::to_string(expected) + " received")},
                    {"received", static_cast<long long>(pending.chunks.size())}};
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

// POST varnelbox/upload/complete (JSON: uploadId, user_id, folder_id): puts the file together once
// every chunk is there.
void DriveArea::driveUploadComplete(const Incoming& in, httplib::Response& res) {
  SessionCheck session;
  std::string email;
  if (!driveCaller(in, res, jsonField(in, "user_id"), session, email)) return;
  std::lock_guard lock(drive.mutex);
  const auto it = drive.uploads.find(jsonField(in, "uploadId"));
  if (it == drive.uploads.end() || it->second.ownerKey != session.userKey()) {
    return sendJson(res, 404, failure("Upload not found"));
  }
  PendingUpload& pending = it->second;
  // jsonField() turns null into "", which never equals a stored folder id, so the root must be
  // written out here too.
  if (jsonField(in, "folder_id") != pending.folderId) {
    return sendJson(res, 400, failure("folder_id does not match the upload"));
  }
  // Chunks arrive strictly in order, so the count alone shows completeness and is at the same time
  // the index of the first one missing.
  if (static_cast<long long>(pending.chunks.size()) != pending.totalChunks) {
    return sendJson(res, 409, failure("Chunk " + std::to_string(pending.chunks.size()) + " is missing"));
  }
  // The folder may have gone to the trash meanwhile: the file then lands at the top.
  std::string parent = uploadTarget(drive, pending.folderId, pending.userId, pending.ownerKey);
  if (parent.empty()) parent = rootOf(pending.userId);
  // Checked again because other files may have been stored since the upload began. On failure the
  // upload is discarded with its chunks, so the client has to start over; `pending` is invalid
  // after the erase.
  if (usedBytes(drive, pending.ownerKey) + pending.size > DriveStore::kMaxStorage) {
    drive.uploads.erase(it);
    return sendJson(res, 413, failure("Not enough storage left for this file"));
  }
  DriveItem item = devserver::item(drive, false, pending.name, parent, pending.ownerKey, nowText());
  item.ownerEmail = pending.ownerEmail;
  item.content.reserve(static_cast<std::size_t>(pending.size));
  for (const std::string& chunk : pending.chunks) item.content += chunk;
  // Only now may the upload go, since `pending` and its chunks live inside this map entry. The new
  // item holds its own copies of everything it needs.
  drive.uploads.erase(it);
  QJsonObject reply{{"success", true}, {"message", "File uploaded successfully"}, {"file_id", qs(item.id)}};
  drive.items.push_back(std::move(item));
  addRenewal(reply, session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
