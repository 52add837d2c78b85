// The deals page's controller (offers and store links come with the rewards).
#pragma once

#include "platform/reactive/controller.h"

class DealsController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
