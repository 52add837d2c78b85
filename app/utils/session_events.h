// What the network layer reports about the session to the screens, without knowing them. Start-up
// installs the handler (the snackbar and the way back to the chat); without one nothing shows.
#pragma once

#include <QString>
#include <functional>

class SessionEvents {
 public:
  using Handler = std::function<void()>;
  // Runs when the backend says a signed-in user's session has ended, before the sign-out.
  static void setExpiredHandler(Handler handler);
  static void sessionExpired();
  // While the user's own sign-out is under way, a call that meets the token it revokes is not
  // news: sessionExpired() then tells nobody.
  static void setSigningOut(bool signingOut);
  // A user has signed in (or a run starts anew): a session stands again.
  static void sessionStarted();

  // Whether a reply's message is the backend's word that the request's token is gone ("Invalid or
  // expired token", "Token not found").
  static bool tellsSessionEnd(const QString& message);
  // The session ended in this run, as the backend said (the user was told once) or by the user's
  // own sign-out, and no sign-in has followed. A toast that would repeat the backend's word for
  // it is not shown then: the other requests that met the gone token have the same cause.
  static bool sessionEnded();
};
