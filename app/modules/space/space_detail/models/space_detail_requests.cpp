/*
 * Builds the form fields for reading, editing and deleting a space; empty texts are still sent
 * under their keys.
 */
#include "app/modules/space/space_detail/models/space_detail_requests.h"

FormMap ViewSpaceRequest::toMap() const {
  return {{"uid", uid}, {"user_id", userId}, {"space_id", spaceId}, {"email", email}};
}

FormMap EditSpaceRequest::toMap() const {
  return {{"id", id}, {"title", title}, {"description", description}, {"instructions", instructions}};
}

FormMap DeleteSpaceRequest::toMap() const { return {{"id", id}}; }
