// The explore page's controller (its tools come with the explore page).
#pragma once

#include "platform/reactive/controller.h"

class ExploreGptController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
