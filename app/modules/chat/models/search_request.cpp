/*
 * Lays out the multipart chat request as text fields and a file part. The fields are a list of
 * pairs because a QJsonObject would sort its keys and lose the sending order.
 */
#include "app/modules/chat/models/search_request.h"

#include <QStringList>

QList<QPair<QString, QString>> SearchRequest::toJson() const {
  QList<QPair<QString, QString>> fields{
      {QStringLiteral("prompt"), prompt},
      {QStringLiteral("key"), key},
      {QStringLiteral("auth"), auth},
      {QStringLiteral("currentChatId"), currentChatId},
      {QStringLiteral("uid"), uid},
      {QStringLiteral("is_image"), isImage},
      {QStringLiteral("is_deep_research"), isDeepResearch},
      {QStringLiteral("is_canvas"), isCanvas},
  };
  if (spaceId) fields.append({QStringLiteral("space_id"), *spaceId});
  return fields;
}

// The entry is returned even when file is empty, so the caller has to check for that.
QList<QPair<QString, QString>> SearchRequest::toFileJson() const { return {{QStringLiteral("file"), file}}; }

QString SearchRequest::toString() const {
  // A missing space id leaves an empty slot, which keeps the later values in place.
  return QStringList{prompt,         key,      auth, currentChatId, uid, spaceId.value_or(QString()), isImage,
                     isDeepResearch, isCanvas, file}
      .join(QStringLiteral(", "));
}
