// Replies that tests put in place of the real ones (Server::overrideReply, POST test/override).
#pragma once

#include "devserver/src/server.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The override endpoints themselves are never overridden, so that a test can always clear.
inline constexpr const char* kOverridePath = "/test/override";

class ReplyOverrides {
 public:
  // Why `reply` can't be set for `path`, or "" when it can.
  static std::string problem(const std::string& path, const ReplyOverride& reply);

  void set(const std::string& path, ReplyOverride reply);
  void clear(const std::string& path);  // every method; "" clears all
  // The override for this request, counting one use; nothing when none applies.
  std::optional<ReplyOverride> take(const std::string& method, const std::string& path);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, ReplyOverride>> entries_;  // (path, reply)
};

}  // namespace devserver
