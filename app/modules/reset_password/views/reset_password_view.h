// The password-reset page "/reset-password", in two states: the address form, and once the e-mail
// was sent "Check Your Email" with the address obscured and a button that sends it again.
#pragma once

#include <QWidget>

class AccountPage;
class AppButton;
class AppTextField;
class QLabel;
class ResetPasswordController;

class ResetPasswordView : public QWidget {
  Q_OBJECT
 public:
  explicit ResetPasswordView(QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  AppTextField* emailField() const { return email_; }
  AppButton* button() const { return button_; }
  QLabel* loginLink() const { return login_; }
  AccountPage* page() const { return page_; }

 private:
  void showState();

  ResetPasswordController* controller_;
  AccountPage* page_;
  QLabel* title_;
  QLabel* text_;
  AppTextField* email_;
  AppButton* button_;
  QLabel* login_;
};
