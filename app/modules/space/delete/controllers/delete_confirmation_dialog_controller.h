// The space delete dialog's controller (the dialog comes with spaces).
#pragma once

#include "platform/reactive/controller.h"

class SpaceRepositoryImpl;

class DeleteConfirmationDialogController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit DeleteConfirmationDialogController(SpaceRepositoryImpl* repository) : repository_(repository) {}
  SpaceRepositoryImpl* repository() const { return repository_; }

 private:
  SpaceRepositoryImpl* repository_;
};
