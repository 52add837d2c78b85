// The voice mode's controller (listening and speaking come with the voice mode).
#pragma once

#include "platform/reactive/controller.h"

class VoiceModeController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
};
