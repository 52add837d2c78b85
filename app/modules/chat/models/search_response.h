// Reply of the multipart chat request.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class SearchResponse {
 public:
  // The thread id as the server sent it (any JSON value); an empty text when it is missing.
  QJsonValue chatId = QJsonValue(QString());
  QString response;

  // A response that is present but not a text throws JsonFormatError.
  static SearchResponse fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
};
