// The blocking loading overlay as the core asks for it: a call of the core that the user started
// and waits for (a sign-out) covers the window while it runs. Start-up installs the overlay of
// ui/components (Loader); without one nothing shows.
#pragma once

#include <functional>

class BusyOverlay {
 public:
  struct Handlers {
    std::function<void()> show;
    std::function<void()> dismiss;
  };
  static void install(Handlers handlers);
  static void show();
  static void dismiss();
};
