// A space's detail page controller (its threads and prompt come with spaces).
#pragma once

#include "platform/reactive/controller.h"

class SpaceRepository;

class SpaceDetailController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit SpaceDetailController(SpaceRepository* repository) : repository_(repository) {}
  SpaceRepository* repository() const { return repository_; }

 private:
  SpaceRepository* repository_;
};
