// The library of generated images: the list of the signed-in user's images, their deletion and
// the image files. The files are the devserver's own pictures in three forms, so that each way of
// saving a download can be seen: PNG as image/png, WebP as image/webp and PNG with no content type.
#include "devserver/src/areas/library.h"

#include <QDateTime>
#include <QJsonArray>

#include <regex>

namespace devserver {

namespace {

// Keeps a list of image records per owner and serves pictures drawn from the name in the address.
// Records come from the seeded demo list or from recordImage, and the list and delete handlers
// reach them through the key of the caller's session, so recordImage must be given that same key.
// One mutex guards the lists and the id counter. The file handler doesn't consult the records at
// all: a well-formed name is enough to get a picture.
LibraryImage image(long long id, std::string prompt, std::string file, long long uploadedAt) {
  LibraryImage i;
  i.id = std::to_string(id);
  i.userId = "1001";
  i.chatId = "demo-thread-qt";
  i.prompt = std::move(prompt);
  i.file = std::move(file);
  i.uploadedAt = uploadedAt;
  return i;
}

// Formats in UTC, whatever the time zone of the machine: 0 gives "1970-01-01 00:00:00".
QString serverTime(long long at) {
  return QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

void LibraryArea::routes(Router& api) {
  api.on({"GET"}, "/library", Expect::queryOf({"user_id"}).afterSession(), this, &LibraryArea::libraryList);
  api.on({"GET"}, "/delete_image", Expect::queryOf({"user_id", "image_id"}).inOrder().afterSession(), this,
         &LibraryArea::libraryDelete);
  api.on({"GET"}, "/library_files/([^/]*)", this, &LibraryArea::libraryFile);
}

// Seeds the demo account, each image one hour older than the one before: the first is dated now,
// the sixth now - 18000 seconds. The list thus starts out newest first, the order recordImage
// keeps.
LibraryStore::LibraryStore() {
  const long long now = QDateTime::currentSecsSinceEpoch();
  auto& demo = byOwner[Sessions::demoEmail];
  const char* prompts[] = {"A lighthouse at dusk, watercolour", "A red fox in fresh snow",
                           "A cosy reading corner with plants", "Mountains over a calm lake at sunrise",
                           "A bowl of ramen, top view",         "A robot watering a garden"};
  // Runs parallel to the prompts. The empty suffix makes the third file, "demo-image-3", the one
  // served without a content type.
  const char* suffix[] = {".png", ".webp", "", ".png", ".png", ".webp"};
  for (int i = 0; i < 6; ++i) {
    const long long id = nextId++;
    demo.push_back(image(id, prompts[i], "demo-image-" + std::to_string(id) + suffix[i], now - i * 3600));
  }
}

void LibraryArea::recordImage(const std::string& ownerKey, const std::string& userId, const std::string& chatId,
                              const std::string& prompt) {
  // Held to the end, so that drawing the id and inserting the record can't interleave with another
  // call.
  std::lock_guard lock(library.mutex);
  LibraryImage i;
  i.id = std::to_string(library.nextId++);
  i.userId = userId;
  i.chatId = chatId;
  i.prompt = prompt;
  i.file = "image-" + i.id + ".png";
  i.uploadedAt = QDateTime::currentSecsSinceEpoch();
  auto& mine = library.byOwner[ownerKey];
  // Goes to the front because libraryList returns the records in stored order, without sorting.
  mine.insert(mine.begin(), std::move(i));
}

// GET library?user_id=ID: the images of the signed-in user, who must be the one named.
void LibraryArea::libraryList(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const auto account = sessions.findByEmail(session->email);
  QJsonObject reply;
  // The comparison needs an account; a session whose e-mail has none skips it and gets the list
  // under its own key.
  if (account && in.request.queryValue("user_id") != account->userId) {
    reply = QJsonObject{{"status", "error"}, {"message", "You can only see your own library"}};
  } else {
    const std::string base = baseOf(in.request);
    QJsonArray images;
    std::lock_guard lock(library.mutex);
    // For an owner without images the lookup creates an empty list, so the reply is a success with
    // no images.
    for (const LibraryImage& i : library.byOwner[session->userKey()]) {
      images.append(QJsonObject{{"id", qs(i.id)},
                                {"user_id", qs(i.userId)},
                                {"chat_id", qs(i.chatId)},
                                {"prompt", qs(i.prompt)},
                                {"s3_url", qs(base + "library_files/" + i.file)},
                                {"is_fav", "0"},
                                {"is_deleted", "0"},
                                {"uploaded_at", serverTime(i.uploadedAt)}});
    }
    reply = QJsonObject{{"status", "success"}, {"images", images}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// GET delete_image?user_id=ID&image_id=ID: the signed-in user deletes one of their images.
void LibraryArea::libraryDelete(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string id = in.request.queryValue("image_id");
  bool deleted = false;
  {
    std::lock_guard lock(library.mutex);
    auto& mine = library.byOwner[session->userKey()];
    // Only the caller's own list is searched, so another user's image id gives the same "Image not
    // found" as an unknown one. The user_id must match the record as well.
    deleted = std::erase_if(mine, [&](const LibraryImage& i) {
                return i.id == id && i.userId == in.request.queryValue("user_id");
              }) > 0;
  }
  QJsonObject reply = deleted ? QJsonObject{{"status", "success"}, {"message", "Image deleted successfully"}}
                              : QJsonObject{{"status", "error"}, {"message", "Image not found"}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// GET library_files/NAME: the picture of NAME (like the image URLs of a storage bucket, no session).
void LibraryArea::libraryFile(const Incoming& in, httplib::Response& res) {
  // The route takes any text without a slash, so the name is narrowed here to 1 to 64 lower-case
  // letters, digits and hyphens. "demo-image-2.webp" splits into "demo-image-2" and ".webp";
  // "a.jpg" is a 404.
  static const std::regex pattern(R"(/library_files/([a-z0-9-]{1,64})(\.png|\.webp)?)");
  std::smatch m;
  if (!std::regex_match(in.request.path, m, pattern)) {
    sendJson(res, 404, failure("Not found"));
    return;
  }
  if (m[2] == ".webp") {
    std::optional<std::string> webp = namedPictureWebp(m[1], 640, 480);
    // Empty when the picture can't be encoded as WebP; the cache header is set only after this
    // check, so the error isn't cached for a day.
    if (!webp) {
      logLine("library_files: this Qt cannot write WebP (install qt6-image-formats-plugins)");
      sendJson(res, 500, failure("This server cannot make WebP pictures"));
      return;
    }
    res.set_header("Cache-Control", "max-age=86400");
    sendBody(res, 200, "image/webp", std::move(*webp));
    return;
  }
  res.set_header("Cache-Control", "max-age=86400");
  // With no suffix the second group is unmatched and compares as empty, so the same PNG bytes go
  // out with an empty content type.
  sendBody(res, 200, m[2] == ".png" ? "image/png" : "", namedPicturePng(m[1], 640, 480));
}

}  // namespace devserver
