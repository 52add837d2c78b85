#include "app/utils/session_events.h"

namespace {
SessionEvents::Handler& expiredHandler() {
  static SessionEvents::Handler h;
  return h;
}
bool& signingOut() {
  static bool b = false;
  return b;
}
}  // namespace

void SessionEvents::setExpiredHandler(Handler handler) { expiredHandler() = std::move(handler); }

void SessionEvents::sessionExpired() {
  if (signingOut()) return;
  if (expiredHandler()) expiredHandler()();
}

void SessionEvents::setSigningOut(bool b) { signingOut() = b; }
