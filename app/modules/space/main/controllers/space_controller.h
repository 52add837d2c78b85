// The app-wide holder of the user's space list.
#pragma once

#include "app/modules/space/models/space_responses.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class SpaceRepositoryImpl;

class SpaceController : public reactive::Controller {
  Q_OBJECT
 public:
  explicit SpaceController(SpaceRepositoryImpl* repository) : repository_(repository) {}

  // The user's spaces; an empty response until they are fetched, and after a failed fetch.
  reactive::Rx<GetSpacesResponse> spaces;

 private:
  SpaceRepositoryImpl* repository_;
};
