/*
 * Turns the request records into named fields, copying each value unchanged, empty ones included.
 * Key names follow the operation, not a common scheme: the space goes as "space_id" when it is
 * created but as "spaceid" when it is shared.
 */
#include "app/modules/space/models/space_requests.h"

FormMap GetSpacesRequest::toMap() const { return {{"uid", uid}, {"user_id", userId}}; }

FormMap CreateSpaceRequest::toMap() const {
  return {{"uid", uid},          {"spaceTitle", spaceTitle}, {"user_id", userId},
          {"space_id", spaceId}, {"spaceDesc", spaceDesc},   {"spaceInstructions", spaceInstructions}};
}

FormMap ShareSpaceRequest::toMap() const {
  return {{"user_id", userId},
          {"spaceid", spaceId},
          {"sharespaceemail", shareSpaceEmail},
          {"requested_from", requestedFrom}};
}

FormMap ShareActionPerformRequest::toMap() const {
  return {{"share_id", shareId}, {"space_master_id", spaceMasterId}, {"email", email}, {"action", action}};
}

FormMap ShareSpaceChatRequest::toMap() const {
  return {{"space_id", spaceId}, {"chat_id", chatId}, {"user_id", userId}};
}
