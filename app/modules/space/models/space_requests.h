// The request records of the space list and of sharing. Every value is a text (the callers put ""
// for what they don't know); toMap gives the fields in the order they go on the wire.
#pragma once

#include <QString>

#include "app/data/remote/api_service/http_types.h"

struct GetSpacesRequest {
  QString uid;
  QString userId;
  FormMap toMap() const;
};

struct CreateSpaceRequest {
  QString uid;
  QString spaceTitle;
  QString userId;
  QString spaceId;  // made by the client
  QString spaceDesc;
  QString spaceInstructions;
  FormMap toMap() const;
};

// An invitation of another address to a space.
struct ShareSpaceRequest {
  QString userId;
  QString spaceId;          // the list entry's "space_id", sent as "spaceid"
  QString shareSpaceEmail;  // the invited address
  QString requestedFrom;    // the inviting user's e-mail
  FormMap toMap() const;
};

// Accepting ("accept") or declining ("decline") an invitation.
struct ShareActionPerformRequest {
  QString shareId;        // the view-space "share_req_id"
  QString spaceMasterId;  // the view-space "id"
  QString email;
  QString action;
  FormMap toMap() const;
};

// A thread and a space: sharing the thread into it, removing it, making it private.
struct ShareSpaceChatRequest {
  QString spaceId;  // the view-space "id" (the record id, not the public key)
  QString chatId;
  QString userId;
  FormMap toMap() const;
};
