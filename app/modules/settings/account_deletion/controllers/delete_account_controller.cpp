/*
 * Checks the deletion form and handles the confirmed step without touching the page's widgets.
 * Focus, the dialog and closing are asked of the view through signals: validateAndSubmit() leads
 * to the confirmation, and confirmed() is the step after a "Yes".
 */
#include "app/modules/settings/account_deletion/controllers/delete_account_controller.h"

#include "app/data/repository/auth_repo.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/spawn.h"

namespace {
constexpr int kInfoToast = 3;
}

// The last entry comes from otherReason(), the text otherSelected() compares with, so the two
// cannot drift apart.
const QStringList& DeleteAccountController::reasons() {
  static const QStringList list = {
      QStringLiteral("I found another cashback app that suits my needs better."),
      QStringLiteral("The cashback offers are not as good as expected."),
      QStringLiteral("I accidentally created multiple accounts."),
      otherReason(),
  };
  return list;
}

void DeleteAccountController::validateAndSubmit() {
  if (email_.isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Please enter your email address"), kInfoToast);
    emit focusRequested(Field::email);
    return;
  }
  if (!selectedReason()) {
    MyToast::myShowToast(QStringLiteral("Please select an option"), kInfoToast);
    return;
  }
  // The free text matters only with the last reason; with another one selected, an empty text
  // passes.
  if (otherSelected() && reasonText_.isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Please enter your reason"), kInfoToast);
    emit focusRequested(Field::reason);
    return;
  }
  emit confirmationRequested();
}

void DeleteAccountController::confirmed() {
  BusyOverlay::show();
  MyToast::myShowToast(notSentMessage(), kInfoToast);
  // The sign-out goes on after the page has closed and reports its own outcome.
  reactive::spawn(AuthRepository::logoutApi(), "AuthRepository::logoutApi");
  BusyOverlay::dismiss();
  emit closeRequested();
}
