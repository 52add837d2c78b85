// The history reply: the signed-in user's threads in the backend's date buckets.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One past thread of a bucket. Every key must be present with its type, or the whole reply is
// refused (fromJson throws).
struct ChatItem {
  QString id;
  QString name;
  QString createdAt;
  QString firstMessage;

  static ChatItem fromJson(const QJsonObject& json);
  bool operator==(const ChatItem&) const = default;
};

// One bucket ("today", "yesterday", ...) with its threads; a list of them is the ordered map of
// bucket key to threads, in the reply's order.
struct ChatGroup {
  QString key;
  QList<ChatItem> items;
  bool operator==(const ChatGroup&) const = default;
};
using ChatGroups = QList<ChatGroup>;

struct NewUserHistoryResponse {
  ChatGroups response;

  // `json` is the decoded reply; `body` its text, from which the order of the buckets is read
  // (a decoded object keeps its keys sorted). Throws std::runtime_error for a malformed reply:
  // `response` not an object of arrays of items, `status` not a text, `stats` present but not an
  // object.
  static NewUserHistoryResponse fromJson(const QJsonObject& json, const QByteArray& body = {});
  bool operator==(const NewUserHistoryResponse&) const = default;
};
