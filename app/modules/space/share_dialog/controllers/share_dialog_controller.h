// The state of the dialog that invites a contributor to a space by e-mail.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class AppForm;

class ShareDialogController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  // The form of the open dialog (none while no dialog is open).
  QPointer<AppForm> formKey;
  // The e-mail field's text.
  reactive::Rx<QString> emailController;

  // The form exists and its field holds an e-mail address (the messages show under the field).
  bool isValid();
  // The field's message for `value`, or nothing when it is an address.
  static std::optional<QString> validateEmail(const std::optional<QString>& value);
};
