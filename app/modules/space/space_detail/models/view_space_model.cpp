/*
 * Turns the space page's reply into typed records and back into JSON. ViewSpaceResponse::fromJson
 * reads the envelope and builds its data as a ViewSpaceData, which in turn builds the nested lists
 * through the space_json helpers; toJson walks the same tree the other way. The two halves of a
 * record have to name the same keys: a key that only one of them knows is dropped on a round trip
 * without an error. Keys that no record names are dropped as well.
 */
#include "app/modules/space/space_detail/models/view_space_model.h"

#include <QJsonArray>

#include "app/modules/space/models/space_json.h"

using json_read::optionalBool;
using json_read::optionalInteger;
using json_read::optionalString;
using json_read::orNull;

SpaceDatum SpaceDatum::fromJson(const QJsonObject& json) {
  SpaceDatum d;
  d.chatId = optionalString(json, "SpaceDatum", "chat_id");
  d.userId = optionalString(json, "SpaceDatum", "user_id");
  return d;
}

// Both keys are written even when a field is empty, so the shape of the object does not depend on
// its content.
QJsonObject SpaceDatum::toJson() const { return QJsonObject{{"chat_id", orNull(chatId)}, {"user_id", orNull(userId)}}; }

// Only the timestamp is a number here. It is kept as it came, with no change of unit or time zone.
ThreadDatum ThreadDatum::fromJson(const QJsonObject& json) {
  constexpr const char* r = "ThreadDatum";
  ThreadDatum d;
  d.prompt = optionalString(json, r, "prompt");
  d.timestamp = optionalInteger(json, r, "timestamp");
  d.response = optionalString(json, r, "response");
  d.chatId = optionalString(json, r, "chat_id");
  d.humanised = optionalString(json, r, "humanised");
  return d;
}

QJsonObject ThreadDatum::toJson() const {
  return QJsonObject{{"prompt", orNull(prompt)},
                     {"timestamp", orNull(timestamp)},
                     {"response", orNull(response)},
                     {"chat_id", orNull(chatId)},
                     {"humanised", orNull(humanised)}};
}

// The first five members repeat those of ThreadDatum. The structs share no base, so a change to a
// common key has to be made in both, and in both directions.
SharedThreadDatum SharedThreadDatum::fromJson(const QJsonObject& json) {
  constexpr const char* r = "SharedThreadDatum";
  SharedThreadDatum d;
  d.prompt = optionalString(json, r, "prompt");
  d.timestamp = optionalInteger(json, r, "timestamp");
  d.response = optionalString(json, r, "response");
  d.chatId = optionalString(json, r, "chat_id");
  d.humanised = optionalString(json, r, "humanised");
  d.chatUserId = optionalString(json, r, "chat_user_id");
  d.spaceName = optionalString(json, r, "space_name");
  return d;
}

QJsonObject SharedThreadDatum::toJson() const {
  return QJsonObject{{"prompt", orNull(prompt)},       {"timestamp", orNull(timestamp)},
                     {"response", orNull(response)},   {"chat_id", orNull(chatId)},
                     {"humanised", orNull(humanised)}, {"chat_user_id", orNull(chatUserId)},
                     {"space_name", orNull(spaceName)}};
}

// is_public is kept as text and not turned into a bool, so a test on it has to compare with a
// string.
UserSpace UserSpace::fromJson(const QJsonObject& json) {
  constexpr const char* r = "UserSpace";
  UserSpace s;
  s.id = optionalString(json, r, "id");
  s.title = optionalString(json, r, "title");
  s.description = optionalString(json, r, "description");
  s.instructions = optionalString(json, r, "instructions");
  s.ownerId = optionalString(json, r, "owner_id");
  s.isPublic = optionalString(json, r, "is_public");
  s.spaceId = optionalString(json, r, "space_id");
  s.createdAt = optionalString(json, r, "created_at");
  s.updatedAt = optionalString(json, r, "updated_at");
  // Unlike the members above, this one is taken without a type: whatever JSON value arrives is
  // stored.
  s.deletedAt = space_json::anyValue(json, "deleted_at");
  return s;
}

// An absent deleted_at is held as undefined, and QJsonObject leaves out a key whose value is
// undefined. The swap for null keeps the key in the result, so a member that was absent on reading
// comes back as null.
QJsonObject UserSpace::toJson() const {
  return QJsonObject{{"id", orNull(id)},
                     {"title", orNull(title)},
                     {"description", orNull(description)},
                     {"instructions", orNull(instructions)},
                     {"owner_id", orNull(ownerId)},
                     {"is_public", orNull(isPublic)},
                     {"space_id", orNull(spaceId)},
                     {"created_at", orNull(createdAt)},
                     {"updated_at", orNull(updatedAt)},
                     {"deleted_at", deletedAt.isUndefined() ? QJsonValue(QJsonValue::Null) : deletedAt}};
}

// The nested records are built while this one is read, so the caller gets the whole tree at once
// and nothing is parsed later.
ViewSpaceData ViewSpaceData::fromJson(const QJsonObject& json) {
  constexpr const char* r = "ViewSpaceData";
  ViewSpaceData d;
  d.id = optionalString(json, r, "id");
  d.title = optionalString(json, r, "title");
  d.description = optionalString(json, r, "description");
  d.instructions = optionalString(json, r, "instructions");
  d.isPublic = optionalString(json, r, "is_public");
  d.spaceId = optionalString(json, r, "space_id");
  d.shareUserStatus = optionalString(json, r, "share_user_status");
  d.shareReqId = optionalString(json, r, "share_req_id");
  // A number, while is_public above is text: ownership is compared with 1, not with "1".
  d.isOwner = optionalInteger(json, r, "is_owner");
  d.shareEmails = space_json::texts(json, r, "share_emails");
  d.rkey = optionalString(json, r, "rkey");
  d.encryptedSpaceId = optionalString(json, r, "encrypted_space_id");
  d.spaceData = space_json::records<SpaceDatum>(json, r, "space_data");
  d.threadData = space_json::records<ThreadDatum>(json, r, "thread_data");
  d.sharedThreadData = space_json::records<SharedThreadDatum>(json, r, "shared_thread_data");
  d.sharedChats = space_json::texts(json, r, "shared_chats");
  d.shareUser = optionalString(json, r, "share_user");
  d.userSpaces = space_json::records<UserSpace>(json, r, "user_spaces");
  return d;
}

// The list members are written as arrays even when they hold nothing. A reply without
// "share_emails" therefore comes back with [], while an empty optional goes through orNull.
QJsonObject ViewSpaceData::toJson() const {
  return QJsonObject{{"id", orNull(id)},
                     {"title", orNull(title)},
                     {"description", orNull(description)},
                     {"instructions", orNull(instructions)},
                     {"is_public", orNull(isPublic)},
                     {"space_id", orNull(spaceId)},
                     {"share_user_status", orNull(shareUserStatus)},
                     {"share_req_id", orNull(shareReqId)},
                     {"is_owner", orNull(isOwner)},
                     {"share_emails", QJsonArray::fromStringList(shareEmails)},
                     {"rkey", orNull(rkey)},
                     {"encrypted_space_id", orNull(encryptedSpaceId)},
                     {"space_data", space_json::toArray(spaceData)},
                     {"thread_data", space_json::toArray(threadData)},
                     {"shared_thread_data", space_json::toArray(sharedThreadData)},
                     {"shared_chats", QJsonArray::fromStringList(sharedChats)},
                     {"share_user", orNull(shareUser)},
                     {"user_spaces", space_json::toArray(userSpaces)}};
}

// Success is only carried along, not judged: a reply with success false is still returned as a
// record, and the caller has to look at it. Data can be empty too, which the page covers with an
// empty ViewSpaceData.
ViewSpaceResponse ViewSpaceResponse::fromJson(const QJsonObject& json) {
  constexpr const char* r = "ViewSpaceResponse";
  ViewSpaceResponse out;
  out.success = optionalBool(json, r, "success");
  out.data = space_json::record<ViewSpaceData>(json, r, "data");
  out.message = optionalString(json, r, "message");
  return out;
}

QJsonObject ViewSpaceResponse::toJson() const {
  return QJsonObject{
      {"success", orNull(success)}, {"data", space_json::objectOrNull(data)}, {"message", orNull(message)}};
}
