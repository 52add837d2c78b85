// The design dashboard's controller (its state and the design request come with the dashboard).
#pragma once

#include "platform/reactive/controller.h"

namespace fenmark {
class DashboardController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
}  // namespace fenmark
