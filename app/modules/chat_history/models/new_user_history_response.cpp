#include "app/modules/chat_history/models/new_user_history_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace {

QString text(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (!v.isString()) throw std::runtime_error(std::string("history item: ") + key + " is not a text");
  return v.toString();
}

void integer(const QJsonObject& json, const char* key) {
  const QJsonValue v = json.value(QLatin1String(key));
  if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
    throw std::runtime_error(std::string("history item: ") + key + " is not an integer");
}

// A reader over JSON text that only finds where values begin and end.
class Scanner {
 public:
  explicit Scanner(const QByteArray& s) : s_(s) {}
  void ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  bool take(char c) {
    ws();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool peek(char c) {
    ws();
    return i_ < s_.size() && s_[i_] == c;
  }
  // A string at the position, decoded; false when there is none.
  bool string(QString* out) {
    ws();
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    const qsizetype start = i_++;
    while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    if (i_ >= s_.size()) return false;
    ++i_;
    const QJsonArray decoded = QJsonDocument::fromJson("[" + s_.mid(start, i_ - start) + "]").array();
    if (out) *out = decoded.first().toString();
    return true;
  }
  bool skipValue(int depth = 0) {
    ws();
    if (i_ >= s_.size() || depth > 64) return false;
    const char c = s_[i_];
    if (c == '"') return string(nullptr);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      if (take(close)) return true;
      do {
        if (c == '{' && !(string(nullptr) && take(':'))) return false;
        if (!skipValue(depth + 1)) return false;
      } while (take(','));
      return take(close);
    }
    const qsizetype start = i_;
    while (i_ < s_.size() && !QByteArrayView(",}] \n\r\t").contains(s_[i_])) ++i_;
    return i_ > start;
  }

 private:
  const QByteArray& s_;
  qsizetype i_ = 0;
};

}  // namespace

QStringList keysInWrittenOrder(const QByteArray& body, const QString& key) {
  Scanner in(body);
  if (!in.take('{') || in.take('}')) return {};
  do {
    QString name;
    if (!in.string(&name) || !in.take(':')) return {};
    if (name == key && in.peek('{')) {
      QStringList keys;
      in.take('{');
      if (in.take('}')) return keys;
      do {
        QString inner;
        if (!in.string(&inner) || !in.take(':') || !in.skipValue()) return {};
        keys << inner;
      } while (in.take(','));
      return keys;
    }
    if (!in.skipValue()) return {};
  } while (in.take(','));
  return {};
}

ChatItem ChatItem::fromJson(const QJsonObject& json) {
  ChatItem item;
  item.id = text(json, "id");
  item.name = text(json, "name");
  item.createdAt = text(json, "created_at");
  text(json, "updated_at");
  integer(json, "message_count");
  item.firstMessage = text(json, "first_message");
  integer(json, "last_updated");
  return item;
}

NewUserHistoryResponse NewUserHistoryResponse::fromJson(const QJsonObject& json, const QByteArray& body) {
  NewUserHistoryResponse reply;
  if (json.contains(QLatin1String("response"))) {
    const QJsonValue response = json.value(QLatin1String("response"));
    if (!response.isObject()) throw std::runtime_error("history: response is not an object");
    const QJsonObject buckets = response.toObject();
    QStringList order = keysInWrittenOrder(body, QStringLiteral("response"));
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
