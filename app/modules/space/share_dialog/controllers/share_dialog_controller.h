// The space share dialog's controller (the dialog comes with spaces).
#pragma once

#include "platform/reactive/controller.h"

class ShareDialogController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
