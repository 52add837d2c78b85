// The account-deletion page's state: the e-mail address, the reason for leaving, their checks and
// the confirmation. The backend takes no deletion request, so a confirmed deletion can only sign
// the user out, and the page says so rather than claim the account is gone.
#pragma once

#include <QCoroTask>
#include <QStringList>
#include <optional>

#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class DeleteAccountController : public reactive::Controller {
  Q_OBJECT
 public:
  enum class Field { email, reason };
  Q_ENUM(Field)

  static const QStringList& reasons();
  static QString otherReason() { return QStringLiteral("Other Reason"); }
  // What the user learns after "Yes".
  static QString notSentMessage() {
    return QStringLiteral(
        "Your account could not be deleted: the deletion request could not be sent. "
        "You are being signed out.");
  }

  using reactive::Controller::Controller;

  void setEmail(const QString& email) { email_ = email; }
  void setReasonText(const QString& text) { reasonText_ = text; }
  QString email() const { return email_; }
  QString reasonText() const { return reasonText_; }
  reactive::Rx<std::optional<QString>> selectedReason;
  void selectReason(const QString& reason) { selectedReason.set(reason); }
  bool otherSelected() const { return selectedReason() == otherReason(); }

  // Checks in order and stops at the first failure (an information toast, and the focus moves to
  // the field); when everything passes, asks for confirmation.
  void validateAndSubmit();
  // What "Yes" does: the page closes at once and the user is told that no deletion took place,
  // then signed out.
  void confirmed();

 signals:
  void focusRequested(DeleteAccountController::Field field);
  // The confirmation dialog should open (the view opens it).
  void confirmationRequested();
  // The page should close.
  void closeRequested();

 private:
  QString email_;
  QString reasonText_;
};
