/*
 * Reads the reply of the multipart request and writes it back, keeping the thread id in whatever
 * JSON type it came.
 */
#include "app/modules/chat/models/search_response.h"

#include "app/data/models/json_read.h"

SearchResponse SearchResponse::fromJson(const QJsonObject& json) {
  SearchResponse r;
  const QJsonValue id = json.value(QLatin1String("chatId"));
  if (!json_read::absent(id)) r.chatId = id;
  r.response = json_read::optionalString(json, "SearchResponse", "response").value_or(QString());
  return r;
}

QJsonObject SearchResponse::toJson() const { return QJsonObject{{"chatId", chatId}, {"response", response}}; }
