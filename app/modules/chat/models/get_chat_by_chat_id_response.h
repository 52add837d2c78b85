// A saved thread as the backend returns it: the thread's record and its turns.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "app/modules/chat/models/image_model.h"
#include "app/modules/chat/models/map_data.h"

// A saved answer: the HTML of "ai_response".
struct Response {
  QString aiResponse;

  // A text holding a JSON object with "ai_response" gives that key's text; any other text gives
  // itself; an object gives its "ai_response"; anything else an empty text.
  static Response fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  QString toString() const;
};

// The thread's record.
struct ChatInfo {
  QString id;
  QString name;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;
  qint64 messageCount = 0;

  static ChatInfo fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  QString toString() const;
};

// One saved turn.
struct Datalist {
  QString search;  // the question
  std::optional<Response> response;
  QString action;
  std::optional<QDateTime> timestamp;
  QString feedbackType;
  QList<ImageModel> images;
  QList<MapData> mapData;
  bool isDeepResearch = false;
  std::optional<QString> deepResearchTitle;
  std::optional<QString> deepResearchDescription;
  bool isCanvas = false;
  std::optional<QString> canvasTitle;
  std::optional<QString> canvasDescription;

  static Datalist fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  QString toString() const;
};

struct GetChatByChatIdResponse {
  QString status;
  std::optional<ChatInfo> chatInfo;
  QList<Datalist> datalist;

  // "datalist" may be a list of rows or an object whose values are the rows.
  static GetChatByChatIdResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  QString toString() const;
};
