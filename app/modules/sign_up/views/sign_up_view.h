// The sign-up page "/sign-up": title, e-mail and password fields, the password's strength meter,
// "Sign Up", the way to the sign-in page and the footer links.
#pragma once

#include <QWidget>
#include <array>

class AccountPage;
class AppButton;
class AppTextField;
class QLabel;
class SocialView;
class SignUpController;

// Three bars and a label that follow the password as it is typed.
class PasswordStrengthMeter : public QWidget {
  Q_OBJECT
 public:
  explicit PasswordStrengthMeter(QWidget* parent = nullptr);
  void setPassword(const QString& password);
  // The colour bar `i` is drawn in now.
  QColor barColor(int i) const;
  QString label() const { return label_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<bool, 3> lit_{};
  QString label_;
};

class SignUpView : public QWidget {
  Q_OBJECT
 public:
  explicit SignUpView(QWidget* parent = nullptr);

  AppTextField* emailField() const { return email_; }
  AppTextField* passwordField() const { return password_; }
  PasswordStrengthMeter* meter() const { return meter_; }
  AppButton* signUpButton() const { return signUp_; }
  QLabel* loginLink() const { return login_; }
  AccountPage* page() const { return page_; }
  SocialView* socialView() const { return social_; }

 private:
  SignUpController* controller_;
  AccountPage* page_;
  SocialView* social_;
  AppTextField* email_;
  AppTextField* password_;
  PasswordStrengthMeter* meter_;
  AppButton* signUp_;
  QLabel* login_;
};
