// Deletes a space once the user confirmed it.
#pragma once

#include <QCoroTask>
#include <QString>

#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class SpaceRepository;

class DeleteConfirmationDialogController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit DeleteConfirmationDialogController(SpaceRepository* repository) : repository_(repository) {}
  SpaceRepository* repository() const { return repository_; }

  // The record id of the space to delete (the dialog sets it).
  reactive::Rx<QString> spaceId;
  // True while a delete request is on its way; a second "Delete" meanwhile sends nothing.
  bool inFlight() const { return inFlight_; }

  // Sends the delete. On success: the backend's message (or a fixed one), the dialog and the
  // space's page close, and the space list is fetched again. Otherwise the dialog stays open.
  QCoro::Task<> onSubmit();

 private:
  SpaceRepository* repository_;
  bool inFlight_ = false;
};
