// The password sign-in: the form's state and the sequence from "Sign In" to the navigation shell.
#pragma once

#include <QCoroTask>
#include <QJsonObject>

#include "app/ui/components/app_text_form_field.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class LoginController : public reactive::Controller {
  Q_OBJECT
 public:
  reactive::Rx<bool> isPasswordHidden{true};
  AppForm formKey;  // the view adds its fields: "email", "password"

  // Validates the form and, when it passes, signs in with its values; the loader stays up until
  // the shell opens or the sign-in has failed. Refusals are told by the repository.
  QCoro::Task<> login();
  // An accepted sign-in reply (of the password form or of a social sign-in): holds and stores the
  // session, hands the guest's thread to the account, starts the design module's set-up and opens
  // the shell with the chat's thread. A reply that is not a session is told as "Login failed".
  QCoro::Task<> handleOnLogin(QJsonObject reply);
};
