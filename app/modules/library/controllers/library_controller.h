// The image library's controller (the library's state and calls come with the library).
#pragma once

#include "platform/reactive/controller.h"

class LibraryController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
