// Phone calls through the system: "tel:" and "skype:" addresses only, and only when the system has
// a handler registered for the scheme (a desktop system often has none).
#pragma once

#include <QUrl>
#include <functional>

namespace plugins {

class PhoneLauncher {
 public:
  // True for a "tel:" or "skype:" address that the system has a handler for.
  static bool canOpen(const QUrl& url);
  // Hands a "tel:" or "skype:" address to its handler; false when refused or not opened.
  static bool open(const QUrl& url);

  // Tests decide which schemes have a handler and see what would be opened (nullptr: the system).
  using Handler = std::function<bool(const QUrl& url, bool openIt)>;
  static void setHandlerForTests(Handler handler);
};

}  // namespace plugins
