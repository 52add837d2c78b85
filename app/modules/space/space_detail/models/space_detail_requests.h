// The request records of one space's page: reading it whole, editing and deleting it.
#pragma once

#include <QString>

#include "app/data/remote/api_service/http_types.h"

struct ViewSpaceRequest {
  QString uid;
  QString userId;
  QString spaceId;  // the list entry's "space_id" (the public key)
  QString email;
  FormMap toMap() const;
};

struct EditSpaceRequest {
  QString id;  // the view-space "id" (the record id)
  QString title;
  QString description;
  QString instructions;
  FormMap toMap() const;
};

struct DeleteSpaceRequest {
  QString id;  // the view-space "id"
  FormMap toMap() const;
};
