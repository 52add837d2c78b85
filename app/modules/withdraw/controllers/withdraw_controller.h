// The cashback balances and withdrawal (they come with the rewards).
#pragma once

#include "platform/reactive/controller.h"

class WithdrawController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
