// What the network layer reports about the session to the screens, without knowing them. Start-up
// installs the handler (the snackbar and the way back to the chat); without one nothing shows.
#pragma once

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
};
