// The "Delete Account" page: the e-mail address, the reason for leaving and the confirmation.
#pragma once

#include <QList>
#include <QWidget>

#include "app/ui/components/scroll_page.h"

class AppButton;
class DeleteAccountController;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
namespace widgets {
class ModalOverlay;
}

class DeleteAccountView : public ScrollPage {
  Q_OBJECT
 public:
  explicit DeleteAccountView(DeleteAccountController* controller, QWidget* parent = nullptr);

  QLineEdit* emailField() const { return email_; }
  QPlainTextEdit* reasonField() const { return reason_; }
  const QList<QRadioButton*>& reasonRadios() const { return radios_; }
  AppButton* deleteButton() const { return delete_; }
  // The confirmation dialog while it is open.
  widgets::ModalOverlay* confirmation() const { return confirmation_; }

 private:
  void applyTheme();
  void openConfirmation();

  DeleteAccountController* controller_;
  QLineEdit* email_{};
  QPlainTextEdit* reason_{};
  QList<QRadioButton*> radios_;
  AppButton* delete_{};
  widgets::ModalOverlay* confirmation_{};
};
