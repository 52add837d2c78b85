// One open drive folder's controller (its listing comes with the drive).
#pragma once

#include "platform/reactive/controller.h"

class FolderController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
