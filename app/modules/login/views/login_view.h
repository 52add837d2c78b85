// The sign-in page "/login": title, e-mail and password fields, "Forgot password?", "Sign In",
// the way to the sign-up page and the footer links.
#pragma once

#include <QWidget>

class AccountPage;
class AppButton;
class AppTextField;
class LoginController;
class QLabel;
class SocialView;

class LoginView : public QWidget {
  Q_OBJECT
 public:
  explicit LoginView(QWidget* parent = nullptr);

  AppTextField* emailField() const { return email_; }
  AppTextField* passwordField() const { return password_; }
  AppButton* signInButton() const { return signIn_; }
  QLabel* forgotPasswordLink() const { return forgot_; }
  QLabel* signUpLink() const { return signUp_; }
  AccountPage* page() const { return page_; }
  SocialView* socialView() const { return social_; }

 private:
  LoginController* controller_;
  AccountPage* page_;
  SocialView* social_;
  AppTextField* email_;
  AppTextField* password_;
  QLabel* forgot_;
  AppButton* signIn_;
  QLabel* signUp_;
};
