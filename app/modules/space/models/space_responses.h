// The reply envelopes of the space list and of sharing: "success", "data", "message". Members are
// typed strictly: a present member of another JSON type fails the whole reply.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "app/modules/space/models/space.h"

struct GetSpacesResponse {
  std::optional<bool> success;
  QList<Space> data;  // absent or null: empty
  std::optional<QString> message;

  static GetSpacesResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

// The reply of create, edit, delete and the three thread operations.
struct CreateSpaceResponse {
  std::optional<bool> success;
  std::optional<Space> data;
  std::optional<QString> message;

  static CreateSpaceResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct ShareSpaceResponse {
  std::optional<bool> success;
  std::optional<ShareData> data;
  std::optional<QString> message;

  static ShareSpaceResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct ShareActionPerformResponse {
  std::optional<bool> success;
  std::optional<ShareActionData> data;
  QJsonValue message;  // any JSON value, as it came; undefined when absent

  static ShareActionPerformResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
