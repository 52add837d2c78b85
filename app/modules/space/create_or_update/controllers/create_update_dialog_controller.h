// The space dialog's form state (the dialog itself comes with spaces).
#pragma once

#include "platform/reactive/controller.h"

class CreateUpdateDialogController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
