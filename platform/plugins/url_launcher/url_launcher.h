// Opening web addresses in the system browser, and the product's page in an application store.
// Only http and https addresses are ever handed to the system: anything else (file:, javascript:,
// custom schemes) is refused, whatever its source.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace plugins {

class UrlLauncher {
 public:
  // True for an absolute http or https address with a host.
  static bool isAllowed(const QUrl& url);
  // True when open() would hand `url` to the system.
  static bool canLaunch(const QUrl& url);
  // Opens `url` in the system browser (an external application). False when the address is
  // refused or the system could not open it.
  static bool open(const QUrl& url);

  // True for a "mailto:" address to one plain mailbox (no host part, no second recipient).
  static bool isMailAddress(const QUrl& url);
  // Hands a mail address that passes isMailAddress to the user's mail program. False when it was
  // refused or no mail program took it.
  static bool openMail(const QUrl& url);

  // Shows a folder of this machine in the system's file manager. False when `dir` is not an
  // existing folder or nothing took it.
  static bool openLocalFolder(const QString& dir);

  // Tests put a fake in place of the system (nullptr: the system again). The fake sees only
  // addresses that passed the scheme check.
  using Opener = std::function<bool(const QUrl& url)>;
  static void setOpenerForTests(Opener opener);
};

// The platform's store-page service: opens the product's entry in an application store.
class StorePage {
 public:
  // False when no store can show the entry on this system (a desktop system has none of the
  // mobile stores these identifiers name).
  static bool openStoreListing(const QString& androidAppId, const QString& iOSAppId);

  using Handler = std::function<bool(const QString& androidAppId, const QString& iOSAppId)>;
  static void setHandlerForTests(Handler handler);
};

}  // namespace plugins
