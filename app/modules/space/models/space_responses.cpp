/*
 * Reads and writes the reply envelopes, which share the keys "success", "data" and "message". The
 * flag is read from the envelope itself, while "data" goes to the nested record's own fromJson
 * through the space_json helpers, so a wrong type inside it fails the whole reply. Whether a reply
 * counts as a success isn't judged here; succeeded() does that.
 */
#include "app/modules/space/models/space_responses.h"

#include "app/modules/space/models/space_json.h"

using json_read::optionalBool;
using json_read::optionalString;
using json_read::orNull;

GetSpacesResponse GetSpacesResponse::fromJson(const QJsonObject& json) {
  constexpr const char* r = "GetSpacesResponse";
  GetSpacesResponse out;
  out.success = optionalBool(json, r, "success");
  out.data = space_json::records<Space>(json, r, "data");
  out.message = optionalString(json, r, "message");
  return out;
}

QJsonObject GetSpacesResponse::toJson() const {
  return QJsonObject{{"success", orNull(success)}, {"data", space_json::toArray(data)}, {"message", orNull(message)}};
}

CreateSpaceResponse CreateSpaceResponse::fromJson(const QJsonObject& json) {
  constexpr const char* r = "CreateSpaceResponse";
  CreateSpaceResponse out;
  out.success = optionalBool(json, r, "success");
  // Stays empty when "data" is absent or null, so it needs a test before use even after a success.
  out.data = space_json::record<Space>(json, r, "data");
  out.message = optionalString(json, r, "message");
  return out;
}

QJsonObject CreateSpaceResponse::toJson() const {
  return QJsonObject{
      {"success", orNull(success)}, {"data", space_json::objectOrNull(data)}, {"message", orNull(message)}};
}

ShareSpaceResponse ShareSpaceResponse::fromJson(const QJsonObject& json) {
  constexpr const char* r = "ShareSpaceResponse";
  ShareSpaceResponse out;
  out.success = optionalBool(json, r, "success");
  out.data = space_json::record<ShareData>(json, r, "data");
  out.message = optionalString(json, r, "message");
  return out;
}

QJsonObject ShareSpaceResponse::toJson() const {
  return QJsonObject{
      {"success", orNull(success)}, {"data", space_json::objectOrNull(data)}, {"message", orNull(message)}};
}

ShareActionPerformResponse ShareActionPerformResponse::fromJson(const QJsonObject& json) {
  constexpr const char* r = "ShareActionPerformResponse";
  ShareActionPerformResponse out;
  out.success = optionalBool(json, r, "success");
  out.data = space_json::record<ShareActionData>(json, r, "data");
  // Kept as raw JSON, so a message that is an object or a number still decodes; in the other
  // envelopes it would fail the reply.
  out.message = space_json::anyValue(json, "message");
  return out;
}

QJsonObject ShareActionPerformResponse::toJson() const {
  QJsonObject o{{"success", orNull(success)}, {"data", space_json::objectOrNull(data)}};
  // Inserting an undefined value into a QJsonObject removes the key, so null takes its place and
  // the key is still written.
  o.insert("message", message.isUndefined() ? QJsonValue(QJsonValue::Null) : message);
  return o;
}
