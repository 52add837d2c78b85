// What a page of the signed-in user's own things shows to a guest: a line that says why there is
// nothing, and a "Login" button that opens the sign-in page.
#pragma once

#include <QWidget>

class QLabel;
class AppButton;

class SignInState : public QWidget {
  Q_OBJECT
 public:
  explicit SignInState(const QString& message, QWidget* parent = nullptr);
  AppButton* loginButton() const { return login_; }

 private:
  void applyTheme();
  QLabel* message_;
  AppButton* login_;
};
