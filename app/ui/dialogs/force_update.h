// The forced-update dialog: it blocks the application until the user updates or exits.
#pragma once

#include <QString>
#include <functional>

class QWidget;
namespace widgets {
class ModalOverlay;
}

class ForceUpdateDialog {
 public:
  // Opens the dialog on the application window (the one already open when there is one).
  static widgets::ModalOverlay* show(QWidget* context = nullptr);
  static widgets::ModalOverlay* current();
  // The exit confirmation over it, when open.
  static widgets::ModalOverlay* exitConfirmation();

  // Opens the product's store entry, falling back to its listing page in the browser; when both
  // fail, the error "Could not launch store URL" goes to the handler of uncaught errors.
  static void _redirectToStore();

  // Where "Exit" ends the process (tests watch the code instead).
  static void setExitHandler(std::function<void(int code)> handler);

  // Store identifiers and the listing page.
  static QString androidAppId();
  static QString iOSAppId();
  static QString storeListingUrl();
};

// Lets the version check open the dialog. Start-up calls it once.
void registerForceUpdateOpener();
