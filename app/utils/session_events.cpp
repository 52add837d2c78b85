/*
 * Keeps the session's state for the whole process in function-local statics, each created at first
 * use, so calls work however early they come.
 */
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
bool& ended() {
  static bool b = false;
  return b;
}
}  // namespace

void SessionEvents::setExpiredHandler(Handler handler) { expiredHandler() = std::move(handler); }

void SessionEvents::sessionExpired() {
  // Set before the early return, so sessionEnded() holds even when the handler is not run.
  ended() = true;
  if (signingOut()) return;
  if (expiredHandler()) expiredHandler()();
}

void SessionEvents::setSigningOut(bool b) {
  signingOut() = b;
  // Passing false leaves the ended mark standing; sessionStarted() clears it.
  if (b) ended() = true;
}

void SessionEvents::sessionStarted() { ended() = false; }

bool SessionEvents::tellsSessionEnd(const QString& message) {
  return message.contains(QLatin1String("expired token"), Qt::CaseInsensitive) ||
         message.contains(QLatin1String("token not found"), Qt::CaseInsensitive);
}

bool SessionEvents::sessionEnded() { return ended(); }
