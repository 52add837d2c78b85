// The records of the space list and of the space replies: one space of the list, the address a
// space was shared with, and the outcome of accepting or declining an invitation.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One entry of the user's space list. Every member is an optional text; another JSON type fails
// the record (and with it the whole list).
struct Space {
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> instructions;
  std::optional<QString> isPublic;         // "0": a private space of the user's own
  std::optional<QString> spaceId;          // the public key, sent back as "space_id" / "spaceid"
  std::optional<QString> updatedAt;        // UTC, "yyyy-MM-dd HH:mm:ss"
  std::optional<QString> id;               // the backend's record id
  std::optional<QString> shareUserStatus;  // "pending" (any case): an invitation waits
  std::optional<QString> ownerId;
  std::optional<QString> message;  // in the reply to an edit: the text shown to the user

  static Space fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  // The invitation of this user to the space is still waiting.
  bool isPending() const;
};

// The address a space was shared with.
struct ShareData {
  std::optional<QString> email;
  std::optional<QString> spaceId;

  static ShareData fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

// The data of the reply to accepting or declining an invitation.
struct ShareActionData {
  std::optional<bool> status;
  std::optional<QString> message;

  static ShareActionData fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
