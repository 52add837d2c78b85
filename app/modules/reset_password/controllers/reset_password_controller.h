// The password-reset request: the form, the address asked for, and whether the e-mail was sent.
#pragma once

#include <QCoroTask>

#include "app/ui/components/app_text_form_field.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class ResetPasswordController : public reactive::Controller {
  Q_OBJECT
 public:
  AppForm formKey;
  reactive::Rx<bool> isEmailSent{false};   // set by a reply with `status` true; stays set
  reactive::Rx<QString> email{QString()};  // the e-mail field's trimmed text, on every change

  // Validates the form and asks the backend for the reset e-mail of its address (the address of
  // the last request when the field has left the form). Never throws.
  QCoro::Task<> onResetPassword();
};
