// The style questionnaire's controller (its pages and request come with it).
#pragma once

#include "platform/reactive/controller.h"

class VidedOzoController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
