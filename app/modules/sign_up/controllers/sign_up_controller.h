// The password sign-up: the form's state, the password's strength as it is typed, and the
// sequence from "Sign Up" to the navigation shell.
#pragma once

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <array>

#include "app/ui/components/app_text_form_field.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

// The strength meter's reading of a password: which of its three bars are lit, and its label.
struct PasswordStrength {
  std::array<bool, 3> bars{};
  QString label;
  static PasswordStrength of(const QString& password);
  static QColor barColor(int bar, bool lit);
};

class SignUpController : public reactive::Controller {
  Q_OBJECT
 public:
  reactive::Rx<QString> password{QString()};  // the password field's text, on every change
  reactive::Rx<bool> isPasswordHidden{true};
  AppForm formKey;

  // Validates the form and, when it passes, signs up with its values; the loader stays up until
  // the shell opens or the sign-up has failed. Never throws: an unexpected error is logged.
  QCoro::Task<> signUp();
  // An accepted sign-up reply (of the password form or of a social sign-up): holds and stores the
  // session, hands the guest's thread to the account and opens the shell. A reply that is not a
  // session is told as "Sign Up failed".
  QCoro::Task<> handleOnSignup(QJsonObject reply);
};
