/*
 * Converts space records between JSON and structs whose members are all optional. Each fromJson
 * starts from an empty record and reads one key at a time, and each toJson writes the same keys
 * back through orNull. The reply envelopes rely on these functions for their "data" member. The
 * share status stays plain text and is interpreted only when isPending is asked.
 */
#include "app/modules/space/models/space.h"

#include "app/data/models/json_read.h"

Space Space::fromJson(const QJsonObject& json) {
  using json_read::optionalString;
  constexpr const char* r = "Space";
  Space s;
  s.title = optionalString(json, r, "title");
  s.description = optionalString(json, r, "description");
  s.instructions = optionalString(json, r, "instructions");
  s.isPublic = optionalString(json, r, "is_public");
  s.spaceId = optionalString(json, r, "space_id");
  s.updatedAt = optionalString(json, r, "updated_at");
  s.id = optionalString(json, r, "id");
  s.shareUserStatus = optionalString(json, r, "share_user_status");
  s.ownerId = optionalString(json, r, "owner_id");
  s.message = optionalString(json, r, "message");
  return s;
}

// Writes all ten keys whatever is set, so the object's shape doesn't depend on the data. The keys
// must match those in fromJson, or a member would be lost when the record is read back.
QJsonObject Space::toJson() const {
  using json_read::orNull;
  return QJsonObject{{"title", orNull(title)},
                     {"description", orNull(description)},
                     {"instructions", orNull(instructions)},
                     {"is_public", orNull(isPublic)},
                     {"space_id", orNull(spaceId)},
                     {"updated_at", orNull(updatedAt)},
                     {"id", orNull(id)},
                     {"share_user_status", orNull(shareUserStatus)},
                     {"owner_id", orNull(ownerId)},
                     {"message", orNull(message)}};
}

bool Space::isPending() const {
  // The optional is tested before it is dereferenced, so a space without a status isn't pending.
  // Letter case is ignored but blanks are not: "Pending" matches, "pending " doesn't.
  return shareUserStatus && shareUserStatus->compare(QLatin1String("pending"), Qt::CaseInsensitive) == 0;
}

ShareData ShareData::fromJson(const QJsonObject& json) {
  ShareData d;
  d.email = json_read::optionalString(json, "ShareData", "email");
  d.spaceId = json_read::optionalString(json, "ShareData", "space_id");
  return d;
}

QJsonObject ShareData::toJson() const {
  return QJsonObject{{"email", json_read::orNull(email)}, {"space_id", json_read::orNull(spaceId)}};
}

ShareActionData ShareActionData::fromJson(const QJsonObject& json) {
  ShareActionData d;
  // A JSON boolean here, unlike Space, whose is_public is read as text.
  d.status = json_read::optionalBool(json, "ShareActionData", "status");
  d.message = json_read::optionalString(json, "ShareActionData", "message");
  return d;
}

QJsonObject ShareActionData::toJson() const {
  return QJsonObject{{"status", json_read::orNull(status)}, {"message", json_read::orNull(message)}};
}
