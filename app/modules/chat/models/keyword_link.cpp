/*
 * Converts a keyword and its link from JSON, to JSON and to a readable text; fromJson and toJson
 * must agree on the two key names.
 */
#include "app/modules/chat/models/keyword_link.h"

#include "app/data/models/json_read.h"

KeywordLink KeywordLink::fromJson(const QJsonObject& json) {
  KeywordLink k;
  k.keyword = json_read::requireString(json, "KeywordLink", "keyword");
  k.url = json_read::requireString(json, "KeywordLink", "url");
  return k;
}

QJsonObject KeywordLink::toJson() const { return QJsonObject{{"keyword", keyword}, {"url", url}}; }

QString KeywordLink::toString() const {
  return QStringLiteral("KeywordLink{keyword: ") + keyword + QStringLiteral(", url: ") + url + u'}';
}
