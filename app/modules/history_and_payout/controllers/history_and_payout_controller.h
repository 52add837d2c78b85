// The payout history (it comes with the rewards).
#pragma once

#include "platform/reactive/controller.h"

class HistoryAndPayoutController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
