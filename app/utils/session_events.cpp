#include "app/utils/session_events.h"

namespace {
SessionEvents::Handler& expiredHandler() {
  static SessionEvents::Handler h;
  return h;
}
}  // namespace

void SessionEvents::setExpiredHandler(Handler handler) { expiredHandler() = std::move(handler); }

void SessionEvents::sessionExpired() {
  if (expiredHandler()) expiredHandler()();
}
