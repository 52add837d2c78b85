// The library of generated images: the list of the signed-in user's images, their deletion and
// the image files. Seeded for the demo account; an image request of the chat adds one.
#pragma once

#include "devserver/src/area.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

struct LibraryImage {
  std::string id;
  std::string userId;  // the owner's user_id
  std::string chatId;
  std::string prompt;
  // The name under library_files/: NAME.png (PNG, image/png), NAME.webp (WebP, image/webp) or
  // NAME (PNG, no content type).
  std::string file;
  long long uploadedAt = 0;
};

// The images by owner (SessionCheck::userKey()).
struct LibraryStore {
  LibraryStore();
  std::mutex mutex;
  std::map<std::string, std::vector<LibraryImage>> byOwner;  // newest first
  long long nextId = 1;
};

class LibraryArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;
  // Adds the picture of `prompt` to the library of `ownerKey` (an image request of the chat).
  void recordImage(const std::string& ownerKey, const std::string& userId, const std::string& chatId,
                   const std::string& prompt);

 private:
  void libraryList(const Incoming& in, httplib::Response& res);
  void libraryDelete(const Incoming& in, httplib::Response& res);
  void libraryFile(const Incoming& in, httplib::Response& res);

  LibraryStore library;
};

}  // namespace devserver
