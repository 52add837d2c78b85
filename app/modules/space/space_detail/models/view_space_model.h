// The full record of one space as its page reads it: its texts, who it is shared with, its threads
// and the threads shared into it. Members are typed strictly: a present member of another JSON type
// fails the whole reply; an absent or null list is empty.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct SpaceDatum {
  std::optional<QString> chatId;
  std::optional<QString> userId;

  static SpaceDatum fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct ThreadDatum {
  std::optional<QString> prompt;
  std::optional<qint64> timestamp;
  std::optional<QString> response;
  std::optional<QString> chatId;
  std::optional<QString> humanised;

  static ThreadDatum fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct SharedThreadDatum {
  std::optional<QString> prompt;
  std::optional<qint64> timestamp;
  std::optional<QString> response;
  std::optional<QString> chatId;
  std::optional<QString> humanised;
  std::optional<QString> chatUserId;
  std::optional<QString> spaceName;

  static SharedThreadDatum fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct UserSpace {
  std::optional<QString> id;
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> instructions;
  std::optional<QString> ownerId;
  std::optional<QString> isPublic;
  std::optional<QString> spaceId;
  std::optional<QString> createdAt;
  std::optional<QString> updatedAt;
  QJsonValue deletedAt;  // any JSON value, as it came; undefined when absent

  static UserSpace fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

// One space in full. Three ids: `id` (the record id: edit, delete, the share action's
// "space_master_id" and the thread operations' "space_id"), `spaceId` (the public key: reading the
// space and inviting to it) and `encryptedSpaceId` (what a question asked in the space carries).
struct ViewSpaceData {
  std::optional<QString> id;
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> instructions;
  std::optional<QString> isPublic;
  std::optional<QString> spaceId;
  std::optional<QString> shareUserStatus;
  std::optional<QString> shareReqId;
  std::optional<qint64> isOwner;  // 1 when the user owns the space
  QStringList shareEmails;
  std::optional<QString> rkey;
  std::optional<QString> encryptedSpaceId;
  QList<SpaceDatum> spaceData;
  QList<ThreadDatum> threadData;
  QList<SharedThreadDatum> sharedThreadData;
  QStringList sharedChats;
  std::optional<QString> shareUser;
  QList<UserSpace> userSpaces;

  static ViewSpaceData fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};

struct ViewSpaceResponse {
  std::optional<bool> success;
  std::optional<ViewSpaceData> data;
  std::optional<QString> message;

  static ViewSpaceResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
