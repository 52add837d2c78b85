// The form state of the create-or-edit dialog of a space: the mode and the three texts.
#pragma once

#include <QString>

#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class CreateUpdateDialogController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  reactive::Rx<bool> isEdit{false};
  reactive::Rx<QString> editSpaceId;
  // The Title, Description and Custom Instructions fields.
  reactive::Rx<QString> titleController;
  reactive::Rx<QString> descriptionController;
  reactive::Rx<QString> instructionsController;

  void onInit() override;
  // The title, trimmed, is not empty; otherwise says "Space Name should not be blank".
  bool isValid();
  // Back to create mode with empty fields (every close of the dialog).
  void reset();
};
