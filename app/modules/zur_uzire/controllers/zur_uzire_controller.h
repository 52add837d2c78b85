// The drive page's controller (folders, files and uploads come with the drive).
#pragma once

#include "platform/reactive/controller.h"

class ZurUzireController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
