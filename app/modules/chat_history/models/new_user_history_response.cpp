/*
 * Decodes the history reply strictly: the first field of a wrong shape throws, so the caller gets
 * a complete result or none. Each bucket becomes a ChatGroup and each entry goes through
 * ChatItem::fromJson, which also checks fields it does not keep.
 */
#include "app/modules/chat_history/models/new_user_history_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

#include "app/utils/json_key_order.h"

namespace {

// A missing key reads as undefined, which is not a string either, so absent and wrongly typed
// fields throw alike.
QString text(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (!v.isString()) throw std::runtime_error(std::string("history item: ") + key + " is not a text");
  return v.toString();
}

void integer(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  // toInteger() gives 0 for a number with a fraction: 3 equals itself and passes, while 3.5 is
  // compared with 0 and throws.
  if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
    throw std::runtime_error(std::string("history item: ") + key + " is not an integer");
}

}  // namespace

ChatItem ChatItem::fromJson(const QJsonObject& json) {
  ChatItem item;
  item.id = text(json, "id");
  item.name = text(json, "name");
  item.createdAt = text(json, "created_at");
  // Called for its check alone; the value is dropped.
  text(json, "updated_at");
  integer(json, "message_count");
  item.firstMessage = text(json, "first_message");
  integer(json, "last_updated");
  return item;
}

NewUserHistoryResponse NewUserHistoryResponse::fromJson(const QJsonObject& json, const QByteArray& body) {
  NewUserHistoryResponse reply;
  // A reply without this key is accepted and gives no groups.
  if (json.contains(QLatin1String("response"))) {
    const QJsonValue response = json.value(QLatin1String("response"));
    if (!response.isObject()) throw std::runtime_error("history: response is not an object");
    const QJsonObject buckets = response.toObject();
    QStringList order = objectKeysInWrittenOrder(body, {QStringLiteral("response")});
    // If the scan of the body finds a different number of keys, the decoded object's own sorted
    // keys are used, so that no bucket is left out.
    if (order.size() != buckets.size()) order = buckets.keys();
    for (const QString& key : order) {
      const QJsonValue list = buckets.value(key);
      if (!list.isArray()) throw std::runtime_error("history: a bucket is not a list");
      ChatGroup group{key, {}};
      for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) throw std::runtime_error("history: an item is not an object");
        group.items.append(ChatItem::fromJson(item.toObject()));
      }
      reply.response.append(group);
    }
  }
  if (!json.value(QLatin1String("status")).isString()) throw std::runtime_error("history: status is not a text");
  if (json.contains(QLatin1String("stats")) && !json.value(QLatin1String("stats")).isObject())
    throw std::runtime_error("history: stats is not an object");
  return reply;
}
