// The interior-design module's backend: the design request answered by a redesigned picture and
// products that match the room; the pictures themselves, the products' pages, and each user's
// designs. The pictures are kept by an unguessable id, so that the picture cache can fetch them
// without a session. Seeded with one design of the demo account.
#pragma once

#include "devserver/src/area.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace devserver {

struct DesignRecord {
  std::string id;
  std::string ownerKey;               // SessionCheck::userKey() of who asked for it
  std::string roomType, theme;        // as sent (lower case); theme "" when none was chosen
  std::string fileName, contentType;  // of the uploaded photo, as sent
  std::string jpeg;                   // the redesigned picture
  long long createdAt = 0;            // seconds since the epoch, UTC
};
struct DesignStore {
  DesignStore();
  static constexpr std::size_t kMaxDesigns = 200;  // the oldest go first
  std::mutex mutex;
  std::map<std::string, DesignRecord> byId;
  std::deque<std::string> order;
};

class DesignArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

 private:
  void redesign(const Incoming& in, httplib::Response& res);
  void designHistory(const Incoming& in, httplib::Response& res);
  void designResult(const Incoming& in, httplib::Response& res);
  void designProduct(const Incoming& in, httplib::Response& res);

  DesignStore designs;
};

}  // namespace devserver
